import { useRef, useState } from 'react';
import { Button, Card, Divider, Form, Input, Select, Switch, Typography, message } from 'antd';

/** The settings form's values. Saving only confirms: nothing reads or keeps them. */
export interface AppSettings {
  apiUrl: string;
  autoSync: boolean;
  syncInterval: number;
  proxyMode: 'none' | 'proxymanager' | 'brightdata' | 'custom';
  proxyHost: string;
  // A number at first; the text box hands back text once edited.
  proxyPort: number | string;
}

const DEFAULT_API_URL = 'http://localhost:3000';

const initialSettings: AppSettings = {
  apiUrl: DEFAULT_API_URL,
  autoSync: true,
  syncInterval: 30,
  proxyMode: 'none',
  proxyHost: '',
  proxyPort: 8080,
};

const syncIntervalOptions = [
  { label: '5 分钟', value: 5 },
  { label: '15 分钟', value: 15 },
  { label: '30 分钟', value: 30 },
  { label: '1 小时', value: 60 },
];

const proxyModeOptions = [
  { label: '无代理', value: 'none' },
  { label: 'ProxyManager', value: 'proxymanager' },
  { label: 'BrightData', value: 'brightdata' },
  { label: '自定义代理', value: 'custom' },
];

const SAVE_DELAY_MS = 500;

const cardStyle = { marginBottom: 16 };

const { Title, Paragraph } = Typography;

export function SettingsPage() {
  const [form] = Form.useForm<AppSettings>();
  const [saving, setSaving] = useState(false);
  // The spinner blocks clicks only once it is drawn; this closes the gap
  // between a submit and that render, so one save never overlaps another.
  const savingRef = useRef(false);

  const saveSettings = () => {
    if (savingRef.current) return;
    savingRef.current = true;
    setSaving(true);
    // Not cancelled when the page is left: the confirmation still shows.
    setTimeout(() => {
      savingRef.current = false;
      setSaving(false);
      message.success('设置已保存');
    }, SAVE_DELAY_MS);
  };

  return (
    <div>
      <Title level={3}>设置</Title>
      {/* Only the form's own rules apply: the browser's check of the number box
          would refuse letters with a bubble of its own and block every save. */}
      <Form
        form={form}
        layout="vertical"
        initialValues={initialSettings}
        onFinish={saveSettings}
        noValidate
      >
        <Card title="API 配置" style={cardStyle}>
          <Form.Item
            name="apiUrl"
            label="API 地址"
            rules={[{ required: true, message: '请输入 API 地址' }]}
          >
            <Input placeholder={DEFAULT_API_URL} />
          </Form.Item>
        </Card>

        <Card title="同步设置" style={cardStyle}>
          <Form.Item name="autoSync" label="自动同步" valuePropName="checked">
            <Switch />
          </Form.Item>
          <Form.Item name="syncInterval" label="同步间隔（分钟）">
            <Select options={syncIntervalOptions} />
          </Form.Item>
        </Card>

        <Card title="代理设置" style={cardStyle}>
          <Form.Item name="proxyMode" label="代理模式">
            <Select options={proxyModeOptions} />
          </Form.Item>
          <Form.Item name="proxyHost" label="代理主机">
            <Input placeholder="proxy.example.com" />
          </Form.Item>
          <Form.Item name="proxyPort" label="代理端口">
            <Input type="number" placeholder="8080" />
          </Form.Item>
        </Card>

        <Card title="浏览器设置" style={cardStyle}>
          <Paragraph type="secondary">浏览器自动化设置将在未来版本中提供。</Paragraph>
        </Card>

        <Divider />
        <Form.Item>
          <Button type="primary" htmlType="submit" loading={saving}>
            保存设置
          </Button>
        </Form.Item>
      </Form>
    </div>
  );
}
