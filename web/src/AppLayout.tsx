import { useState } from 'react';
import { Layout, Menu, theme } from 'antd';
import { Route, Routes, useLocation } from 'react-router-dom';
import { menuItems } from './menuItems';
import { DashboardPage } from './pages/DashboardPage';
import { AccountsPage } from './pages/AccountsPage';
import { TasksPage } from './pages/TasksPage';
import { BrowserPage } from './pages/BrowserPage';
import { SettingsPage } from './pages/SettingsPage';

const { Sider, Content } = Layout;

export function AppLayout() {
  const [collapsed, setCollapsed] = useState(false);
  const location = useLocation();
  const {
    token: { colorBgLayout },
  } = theme.useToken();

  return (
    <Layout className="app-layout">
      <Sider collapsible collapsed={collapsed} onCollapse={setCollapsed} className="app-sider">
        <div className="app-logo">{collapsed ? 'P' : 'Tovrik Platform'}</div>
        <Menu theme="light" mode="inline" selectedKeys={[location.pathname]} items={menuItems} />
      </Sider>
      <Layout>
        <Content className="app-content" style={{ background: colorBgLayout }}>
          {/* No catch-all: a path that is no route leaves the area empty. */}
          <Routes>
            <Route path="/" element={<DashboardPage />} />
            <Route path="/accounts" element={<AccountsPage />} />
            <Route path="/tasks" element={<TasksPage />} />
            <Route path="/browser" element={<BrowserPage />} />
            <Route path="/settings" element={<SettingsPage />} />
          </Routes>
        </Content>
      </Layout>
    </Layout>
  );
}
