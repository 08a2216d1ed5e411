import type { ReactNode } from 'react';
import { App as KitApp, ConfigProvider } from 'antd';
// The ES build of the locale: the CommonJS entry 'antd/locale/zh_CN' loses
// its default export in this bundle and would leave the kit in English.
import zhCN from 'antd/es/locale/zh_CN';
import { appTheme } from './theme';

/** The kit's configuration (Chinese texts, theme) and its app wrapper. */
export function AppProviders({ children }: { children: ReactNode }) {
  return (
    <ConfigProvider locale={zhCN} theme={appTheme}>
      <KitApp>{children}</KitApp>
    </ConfigProvider>
  );
}
