import type { ThemeConfig } from 'antd';

// No algorithm: the kit's default light one applies.
export const appTheme: ThemeConfig = {
  token: {
    colorPrimary: '#526985',
    colorInfo: '#526985',
    colorSuccess: '#287353',
    colorWarning: '#895E19',
    colorError: '#B13E46',
    colorText: '#242C35',
    colorTextSecondary: '#5E6C79',
    colorBgLayout: '#F3F4F5',
    colorBgContainer: '#FFFFFF',
    colorBorder: '#DBE0E4',
    borderRadius: 8,
  },
  components: {
    Menu: {
      itemSelectedBg: '#E9EEF4',
      itemSelectedColor: '#354D69',
      itemBg: '#F8F9FA',
    },
    // The side panel keeps the kit's default (dark) variant; these three
    // tokens are the ones that colour it, turning it light grey.
    Layout: {
      siderBg: '#F8F9FA',
      triggerBg: '#EEF1F3',
      triggerColor: '#44515E',
    },
  },
};
