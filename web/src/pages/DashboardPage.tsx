import { useEffect, useState } from 'react';
import { Card, Col, Row, Statistic, Typography, theme } from 'antd';
import {
  CheckCircleOutlined,
  ShopOutlined,
  SyncOutlined,
  WarningOutlined,
} from '@ant-design/icons';
import { invoke } from '../invoke';

export interface SystemInfo {
  os: string;
  arch: string;
  version: string;
}

const { Title, Text } = Typography;

const quickActionCellStyle = {
  width: '100%',
  textAlign: 'center',
  float: 'none',
  // Takes away the kit's grid lines and hover shadow.
  boxShadow: 'none',
} as const;

export function DashboardPage() {
  const [systemInfo, setSystemInfo] = useState<SystemInfo | null>(null);
  const [greeting, setGreeting] = useState('');
  const {
    token: { colorPrimary, colorSuccess, colorInfo, colorWarning },
  } = theme.useToken();

  useEffect(() => {
    // An answer that arrives after the page has been left is dropped.
    let shown = true;
    // Both calls go out together; each answer is stored on its own, in
    // whatever order the answers come. A failed call is not handled: it
    // only leaves its part of the card out.
    invoke<SystemInfo>('get_system_info').then((info) => {
      if (shown) setSystemInfo(info);
    });
    invoke<string>('greet', { name: 'Tovrik User' }).then((text) => {
      if (shown) setGreeting(text);
    });
    return () => {
      shown = false;
    };
  }, []);

  const statistics = [
    { title: '卖家账号', icon: <ShopOutlined />, color: colorPrimary },
    { title: '今日完成', icon: <CheckCircleOutlined />, color: colorSuccess },
    { title: '运行中', icon: <SyncOutlined spin />, color: colorInfo },
    { title: '待处理', icon: <WarningOutlined />, color: colorWarning },
  ];

  const quickActions = [
    { text: '添加账号', Icon: ShopOutlined, color: colorPrimary },
    { text: '同步数据', Icon: SyncOutlined, color: colorSuccess },
    { text: '创建任务', Icon: CheckCircleOutlined, color: colorInfo },
    { text: '查看日志', Icon: WarningOutlined, color: colorWarning },
  ];

  return (
    <div>
      <Title level={3}>仪表盘</Title>

      {greeting && (
        <Card style={{ marginBottom: 24 }}>
          <Text>{greeting}</Text>
          {systemInfo && (
            <Text type="secondary" style={{ marginLeft: 16 }}>
              {'系统: ' + systemInfo.os + ' (' + systemInfo.arch + ') | 版本: ' + systemInfo.version}
            </Text>
          )}
        </Card>
      )}

      <Row gutter={[16, 16]}>
        {statistics.map((s) => (
          <Col key={s.title} xs={24} sm={12} lg={6}>
            <Card>
              <Statistic title={s.title} value={0} prefix={s.icon} valueStyle={{ color: s.color }} />
            </Card>
          </Col>
        ))}
      </Row>

      <Row gutter={[16, 16]} style={{ marginTop: 24 }}>
        <Col span={24}>
          <Card title="快速操作">
            <div className="platform-quick-actions">
              {quickActions.map(({ text, Icon, color }) => (
                <Card.Grid key={text} style={quickActionCellStyle}>
                  <Icon style={{ fontSize: 32, color }} />
                  <div style={{ marginTop: 8 }}>{text}</div>
                </Card.Grid>
              ))}
            </div>
          </Card>
        </Col>
      </Row>
    </div>
  );
}
