import { Typography } from 'antd';

export function TasksPage() {
  return (
    <div>
      <Typography.Title level={3}>任务中心</Typography.Title>
    </div>
  );
}
