import { useState } from 'react';
import { Button, Card, Empty, Input, List, Space, Tag, Typography } from 'antd';
import { GlobalOutlined, PlayCircleOutlined, StopOutlined } from '@ant-design/icons';
import { newRecordId } from '../recordId';
import { PageHeader } from './pageWidgets';

export type SessionStatus = 'idle' | 'running' | 'stopped';

/** A browser session as the page keeps it; no browser is behind it. */
export interface BrowserSession {
  id: string;
  name: string;
  status: SessionStatus;
  /** The address the last start took from the quick-launch box; null until then. */
  url: string | null;
  /** Nothing sets a proxy yet; kept so the description can show one. */
  proxy: string | null;
}

export const sessionStatusColors: Record<SessionStatus, string> = {
  idle: 'default',
  running: 'success',
  stopped: 'error',
};

const INITIAL_QUICK_URL = 'https://www.amazon.com';

const automationFeatures = [
  '多浏览器支持 (Chromium, Firefox, WebKit)',
  '代理配置和切换',
  '指纹浏览器模拟',
  '自动化脚本执行',
  '页面截图和录制',
];

const { Text, Paragraph } = Typography;

export function BrowserPage() {
  const [sessions, setSessions] = useState<BrowserSession[]>([]);
  const [quickUrl, setQuickUrl] = useState(INITIAL_QUICK_URL);

  const newSession = () => {
    // Taken outside the updater so a replayed updater cannot skip an id.
    const id = newRecordId();
    setSessions((prev) => [
      ...prev,
      // Sessions are never removed, so the count gives the next ordinal.
      { id, name: `Browser ${prev.length + 1}`, status: 'idle', url: null, proxy: null },
    ]);
  };

  const setStatus = (id: string, status: SessionStatus, url?: string) => {
    setSessions((prev) =>
      prev.map((s) => (s.id === id ? { ...s, status, url: url ?? s.url } : s)),
    );
  };

  // The box's text is taken as it stands, unchecked, even when empty.
  const startSession = (id: string) => setStatus(id, 'running', quickUrl);
  const stopSession = (id: string) => setStatus(id, 'stopped');

  const sessionAction = (session: BrowserSession) =>
    session.status === 'running' ? (
      <Button key="stop" type="link" danger icon={<StopOutlined />} onClick={() => stopSession(session.id)}>
        停止
      </Button>
    ) : (
      <Button key="start" type="link" icon={<PlayCircleOutlined />} onClick={() => startSession(session.id)}>
        启动
      </Button>
    );

  return (
    <div>
      <PageHeader title="浏览器管理" action="新建会话" onAction={newSession} />

      <Card title="快速启动" style={{ marginBottom: 16 }}>
        <Space.Compact style={{ width: '100%' }}>
          <Input
            prefix={<GlobalOutlined />}
            placeholder="输入 URL"
            value={quickUrl}
            onChange={(e) => setQuickUrl(e.target.value)}
          />
          <Button type="primary">打开</Button>
        </Space.Compact>
      </Card>

      <Card title="浏览器会话">
        {sessions.length === 0 ? (
          <Empty description="暂无浏览器会话" />
        ) : (
          <List
            rowKey="id"
            dataSource={sessions}
            renderItem={(session) => (
              <List.Item actions={[sessionAction(session)]}>
                <List.Item.Meta
                  avatar={<GlobalOutlined style={{ fontSize: 24 }} />}
                  title={
                    <Space>
                      {session.name}
                      <Tag color={sessionStatusColors[session.status]}>{session.status}</Tag>
                    </Space>
                  }
                  description={
                    <div>
                      <Text type="secondary">{'URL: ' + (session.url || '未启动')}</Text>
                      {session.proxy && (
                        <Text type="secondary" style={{ marginLeft: 16 }}>
                          {'代理: ' + session.proxy}
                        </Text>
                      )}
                    </div>
                  }
                />
              </List.Item>
            )}
          />
        )}
      </Card>

      <Card title="Playwright 集成说明" style={{ marginTop: 16 }}>
        <Paragraph>浏览器自动化功能基于 Playwright 实现，支持以下特性：</Paragraph>
        <ul>
          {automationFeatures.map((feature) => (
            <li key={feature}>{feature}</li>
          ))}
        </ul>
      </Card>
    </div>
  );
}
