import { Typography } from 'antd';

export function BrowserPage() {
  return (
    <div>
      <Typography.Title level={3}>浏览器管理</Typography.Title>
    </div>
  );
}
