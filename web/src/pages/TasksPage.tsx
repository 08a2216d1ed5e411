import { useState } from 'react';
import { Button, Card, Form, InputNumber, Progress, Select, Space, Table, Tag } from 'antd';
import type { TableColumnsType } from 'antd';
import { PauseCircleOutlined, PlayCircleOutlined } from '@ant-design/icons';
import { newRecordId } from '../recordId';
import { FormDialog, PageHeader } from './pageWidgets';

export interface Task {
  id: string;
  type: string;
  status: string;
  progress: number;
  total: number;
  createdAt: string;
}

type TaskForm = Pick<Task, 'type' | 'total'>;

const taskTypes = [
  { label: 'ASIN 详情采集', value: 'asin_detail' },
  { label: '评论采集', value: 'review' },
  { label: '卖家信息采集', value: 'seller' },
  { label: '关键词排名', value: 'keyword' },
];

const taskStatusColors: Record<string, string> = {
  pending: 'default',
  running: 'processing',
  completed: 'success',
  failed: 'error',
};

/** Share of the target collected, as a whole percentage (halves up); 0 without a target. */
export function taskPercent(task: Pick<Task, 'progress' | 'total'>): number {
  return task.total > 0 ? Math.round((task.progress / task.total) * 100) : 0;
}

export const taskColumns: TableColumnsType<Task> = [
  {
    title: '任务类型',
    dataIndex: 'type',
    key: 'type',
    render: (type: string) => taskTypes.find((t) => t.value === type)?.label ?? type,
  },
  {
    title: '状态',
    dataIndex: 'status',
    key: 'status',
    render: (status: string) => <Tag color={taskStatusColors[status]}>{status}</Tag>,
  },
  {
    title: '进度',
    key: 'progress',
    render: (_, task) => (
      <Progress
        percent={taskPercent(task)}
        size="small"
        status={task.status === 'failed' ? 'exception' : undefined}
      />
    ),
  },
  { title: '创建时间', dataIndex: 'createdAt', key: 'createdAt' },
  {
    title: '操作',
    key: 'actions',
    // Running tasks is not available yet: the buttons are shown only.
    render: (_, task) => (
      <Space>
        {task.status === 'pending' && (
          <Button type="link" size="small" icon={<PlayCircleOutlined />}>
            开始
          </Button>
        )}
        {task.status === 'running' && (
          <Button type="link" size="small" icon={<PauseCircleOutlined />}>
            暂停
          </Button>
        )}
      </Space>
    ),
  },
];

export function TasksPage() {
  const [tasks, setTasks] = useState<Task[]>([]);
  const [modalOpen, setModalOpen] = useState(false);
  // Made with the page, so the entries survive closing the dialog.
  const [form] = Form.useForm<TaskForm>();

  const createTask = (values: TaskForm) => {
    const task: Task = {
      id: newRecordId(),
      type: values.type,
      status: 'pending',
      progress: 0,
      total: values.total,
      // The web view's own locale and date-and-time style.
      createdAt: new Date().toLocaleString(),
    };
    setTasks((current) => [task, ...current]);
    setModalOpen(false);
    form.resetFields();
  };

  return (
    <div>
      <PageHeader title="任务中心" action="创建任务" onAction={() => setModalOpen(true)} />

      <Card>
        <Table<Task> dataSource={tasks} columns={taskColumns} rowKey="id" locale={{ emptyText: '暂无任务' }} />
      </Card>

      <FormDialog<TaskForm>
        title="创建任务"
        submitText="创建"
        open={modalOpen}
        form={form}
        initialValues={{ total: 100 }}
        onFinish={createTask}
        onClose={() => setModalOpen(false)}
      >
        <Form.Item name="type" label="任务类型" rules={[{ required: true, message: '请选择任务类型' }]}>
          <Select options={taskTypes} placeholder="请选择任务类型" />
        </Form.Item>
        <Form.Item name="total" label="目标数量" rules={[{ required: true, message: '请输入目标数量' }]}>
          <InputNumber min={1} max={10000} style={{ width: '100%' }} />
        </Form.Item>
      </FormDialog>
    </div>
  );
}
