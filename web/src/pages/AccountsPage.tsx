import { useState } from 'react';
import { Button, Card, Form, Input, Select, Space, Table, Tag, message } from 'antd';
import type { TableColumnsType } from 'antd';
import { DeleteOutlined, SyncOutlined } from '@ant-design/icons';
import { newRecordId } from '../recordId';
import { FormDialog, PageHeader } from './pageWidgets';

export interface Account {
  id: string;
  name: string;
  platform: string;
  merchantId: string;
  marketplace: string;
  status: string;
  lastSync: string | null;
}

type AccountForm = Pick<Account, 'name' | 'platform' | 'merchantId' | 'marketplace'>;

const platformColors: Record<string, string> = {
  amazon: 'orange',
  walmart: 'blue',
  ebay: 'green',
};

const accountStatusColors: Record<string, string> = {
  connected: 'success',
  disconnected: 'default',
  error: 'error',
};

const platformOptions = [
  { label: 'Amazon', value: 'amazon' },
  { label: 'Walmart', value: 'walmart' },
  { label: 'eBay', value: 'ebay' },
];

const marketplaceOptions = [
  { label: '美国 (US)', value: 'ATVPDKIKX0DER' },
  { label: '英国 (UK)', value: 'A1F83G8C2ARO7P' },
  { label: '德国 (DE)', value: 'A1PA6795UKMFR9' },
  { label: '日本 (JP)', value: 'A1VC38T7YXB528' },
];

export const accountColumns: TableColumnsType<Account> = [
  { title: '名称', dataIndex: 'name', key: 'name' },
  { title: '商户ID', dataIndex: 'merchantId', key: 'merchantId' },
  {
    title: '平台',
    dataIndex: 'platform',
    key: 'platform',
    render: (platform: string) => <Tag color={platformColors[platform]}>{platform.toUpperCase()}</Tag>,
  },
  // The identifier itself, not the country label.
  { title: '市场', dataIndex: 'marketplace', key: 'marketplace' },
  {
    title: '状态',
    dataIndex: 'status',
    key: 'status',
    render: (status: string) => <Tag color={accountStatusColors[status]}>{status}</Tag>,
  },
  {
    title: '上次同步',
    dataIndex: 'lastSync',
    key: 'lastSync',
    render: (lastSync: string | null) => lastSync || '-',
  },
  {
    title: '操作',
    key: 'actions',
    // Synchronising and deleting are not available yet: the buttons are shown only.
    render: () => (
      <Space>
        <Button type="link" size="small" icon={<SyncOutlined />}>
          同步
        </Button>
        <Button type="link" size="small" danger icon={<DeleteOutlined />}>
          删除
        </Button>
      </Space>
    ),
  },
];

// At the window's smallest width the table is wider than its card and
// scrolls inside it. The column titles keep to one line; the typed texts may
// break anywhere, so that one long name neither widens every row nor the page.
const typedTextColumns = new Set(['name', 'merchantId']);
const shownColumns: TableColumnsType<Account> = accountColumns.map((column) => ({
  ...column,
  onHeaderCell: () => ({ style: { whiteSpace: 'nowrap' } }),
  onCell: typedTextColumns.has(String(column.key)) ? () => ({ style: { overflowWrap: 'anywhere' } }) : undefined,
}));

export function AccountsPage() {
  const [accounts, setAccounts] = useState<Account[]>([]);
  const [modalOpen, setModalOpen] = useState(false);
  // Made with the page, so what was typed survives closing the dialog.
  const [form] = Form.useForm<AccountForm>();

  const addAccount = (values: AccountForm) => {
    const account: Account = {
      id: newRecordId(),
      name: values.name,
      platform: values.platform,
      merchantId: values.merchantId,
      marketplace: values.marketplace,
      status: 'disconnected',
      lastSync: null,
    };
    setAccounts((current) => [...current, account]);
    setModalOpen(false);
    form.resetFields();
    message.success('账号添加成功');
  };

  return (
    <div>
      <PageHeader title="账号管理" action="添加账号" onAction={() => setModalOpen(true)} />

      <Card>
        <Table<Account>
          dataSource={accounts}
          columns={shownColumns}
          rowKey="id"
          scroll={{ x: true }}
          locale={{ emptyText: '暂无账号，点击"添加账号"开始' }}
        />
      </Card>

      <FormDialog<AccountForm>
        title="添加账号"
        submitText="添加"
        open={modalOpen}
        form={form}
        initialValues={{ platform: 'amazon' }}
        onFinish={addAccount}
        onClose={() => setModalOpen(false)}
      >
        <Form.Item name="name" label="账号名称" rules={[{ required: true, message: '请输入账号名称' }]}>
          <Input placeholder="请输入账号名称" />
        </Form.Item>
        <Form.Item name="platform" label="平台" rules={[{ required: true, message: '请选择平台' }]}>
          <Select options={platformOptions} />
        </Form.Item>
        <Form.Item name="merchantId" label="商户ID" rules={[{ required: true, message: '请输入商户ID' }]}>
          <Input placeholder="请输入商户ID" />
        </Form.Item>
        <Form.Item name="marketplace" label="市场" rules={[{ required: true, message: '请选择市场' }]}>
          <Select options={marketplaceOptions} placeholder="请选择市场" />
        </Form.Item>
      </FormDialog>
    </div>
  );
}
