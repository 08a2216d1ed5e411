import { Typography } from 'antd';

export function AccountsPage() {
  return (
    <div>
      <Typography.Title level={3}>账号管理</Typography.Title>
    </div>
  );
}
