import { Typography } from 'antd';

export function SettingsPage() {
  return (
    <div>
      <Typography.Title level={3}>设置</Typography.Title>
    </div>
  );
}
