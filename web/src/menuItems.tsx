import type { MenuProps } from 'antd';
import {
  DashboardOutlined,
  GlobalOutlined,
  RobotOutlined,
  SettingOutlined,
  ShopOutlined,
} from '@ant-design/icons';
import { Link } from 'react-router-dom';

// Each key is also the item's route, so the current path selects its item.
export const menuItems: NonNullable<MenuProps['items']> = [
  { key: '/', icon: <DashboardOutlined />, label: <Link to="/">仪表盘</Link> },
  { key: '/accounts', icon: <ShopOutlined />, label: <Link to="/accounts">账号管理</Link> },
  { key: '/tasks', icon: <RobotOutlined />, label: <Link to="/tasks">任务中心</Link> },
  { key: '/browser', icon: <GlobalOutlined />, label: <Link to="/browser">浏览器</Link> },
  { key: '/settings', icon: <SettingOutlined />, label: <Link to="/settings">设置</Link> },
];
