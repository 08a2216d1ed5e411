import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { message } from 'antd';
import { AppProviders } from '../AppProviders';
import { installBridge } from '../test/bridge';
import { SettingsPage } from './SettingsPage';
import { choose, formItem, renderAppAt, toastLifetime } from './pageTestKit';

const API_URL = 'http://localhost:3000';
const SAVED = '设置已保存';

const renderPage = () => render(<SettingsPage />, { wrapper: AppProviders });

function textBox(label: string) {
  return within(formItem(label)).getByRole('textbox') as HTMLInputElement;
}

function apiBox() {
  return textBox('API 地址');
}

function hostBox() {
  return textBox('代理主机');
}

function autoSyncSwitch() {
  return within(formItem('自动同步')).getByRole('switch');
}

function portBox() {
  // A number input has the spinbutton role.
  return within(formItem('代理端口')).getByRole('spinbutton') as HTMLInputElement;
}

function selected(label: string) {
  return formItem(label).querySelector('.ant-select-selection-item')?.textContent ?? null;
}

function saveButton() {
  return screen.getByRole('button', { name: /保存设置/ });
}

/** The success toasts on screen, leaving ones not counted. */
function toasts() {
  return [...document.querySelectorAll('.ant-message-notice-wrapper')].filter(
    (notice) => !/-leave/.test(notice.className) && notice.textContent === SAVED,
  );
}

/** Everything the form shows, for comparing before and after. */
function shownValues() {
  return {
    apiUrl: apiBox().value,
    autoSync: autoSyncSwitch().getAttribute('aria-checked'),
    syncInterval: selected('同步间隔（分钟）'),
    proxyMode: selected('代理模式'),
    proxyHost: hostBox().value,
    proxyPort: portBox().value,
  };
}

const INITIAL = {
  apiUrl: API_URL,
  autoSync: 'true',
  syncInterval: '30 分钟',
  proxyMode: '无代理',
  proxyHost: '',
  proxyPort: '8080',
};

// Moves the fake clock on in small steps, letting the page render between
// them, so chains of timer, render and effect (the kit's motions) go on too.
async function advance(ms: number) {
  do {
    const step = Math.min(ms, 10);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(step);
    });
    ms -= step;
  } while (ms > 0);
}

beforeEach(() => {
  vi.useFakeTimers();
  // Testing Library settles its async helpers with a timer and moves fake
  // timers on only when it sees Jest; hand it the same clock under that name.
  vi.stubGlobal('jest', { advanceTimersByTime: (ms: number) => vi.advanceTimersByTime(ms) });
});

afterEach(async () => {
  message.destroy();
  await advance(1000);
  vi.useRealTimers();
  vi.unstubAllGlobals();
  delete window.__TOVRIK__;
});

function setupUser() {
  return userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
}

describe('SettingsPage', () => {
  it('first shows the four cards with the initial values', () => {
    renderPage();
    expect(screen.getByRole('heading', { level: 3, name: '设置' })).toBeInTheDocument();
    expect([...document.querySelectorAll('.ant-card-head-title')].map((t) => t.textContent)).toEqual([
      'API 配置',
      '同步设置',
      '代理设置',
      '浏览器设置',
    ]);
    for (const card of document.querySelectorAll('.ant-card')) {
      expect(card).toHaveStyle({ marginBottom: '16px' });
    }
    expect(
      [...document.querySelectorAll('.ant-form-item-label label')].map((l) => l.textContent),
    ).toEqual(['API 地址', '自动同步', '同步间隔（分钟）', '代理模式', '代理主机', '代理端口']);
    // Labels sit above their controls.
    expect(document.querySelector('form')).toHaveClass('ant-form-vertical');

    expect(shownValues()).toEqual(INITIAL);
    expect(apiBox().placeholder).toBe(API_URL);
    expect(hostBox().placeholder).toBeTruthy();
    expect(portBox()).toHaveAttribute('type', 'number');
    expect(portBox().placeholder).toBe('8080');
    // The box's own arrows step by 1.
    portBox().stepUp();
    expect(portBox().value).toBe('8081');
    portBox().stepDown(2);
    expect(portBox().value).toBe('8079');
    // Neither select offers clearing.
    expect(document.querySelector('.ant-select-clear')).toBeNull();

    const note = screen.getByText('浏览器自动化设置将在未来版本中提供。');
    expect(note).toHaveClass('ant-typography-secondary');
    expect(note.closest('.ant-card')!.querySelector('.ant-card-head-title')!.textContent).toBe('浏览器设置');
    // Divider, then the submit button in an item without a label.
    const divider = document.querySelector('.ant-divider-horizontal')!;
    expect(divider.compareDocumentPosition(saveButton()) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(saveButton()).toHaveAttribute('type', 'submit');
    expect(saveButton()).toHaveClass('ant-btn-primary');
  });

  it('offers the interval and proxy-mode options in order', async () => {
    const user = setupUser();
    renderPage();
    const optionsOf = async (label: string) => {
      await user.click(formItem(label).querySelector('.ant-select-selector')!);
      const list = document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden)');
      const dropdown = list[list.length - 1];
      const titles = [...dropdown.querySelectorAll('.ant-select-item-option')].map((o) => o.getAttribute('title'));
      await user.keyboard('{Escape}');
      return titles;
    };
    expect(await optionsOf('同步间隔（分钟）')).toEqual(['5 分钟', '15 分钟', '30 分钟', '1 小时']);
    expect(await optionsOf('代理模式')).toEqual(['无代理', 'ProxyManager', 'BrightData', '自定义代理']);
  });

  it('spins for 500 ms, then confirms once and keeps the values as set', async () => {
    const user = setupUser();
    renderPage();
    await user.click(autoSyncSwitch());
    await choose(user, formItem('同步间隔（分钟）'), '1 小时');
    await choose(user, formItem('代理模式'), '自定义代理');
    await user.type(hostBox(), 'proxy.local');
    await user.clear(portBox());
    // An emptied port shows its placeholder.
    expect(portBox().value).toBe('');
    await user.type(portBox(), '3128');
    const edited = shownValues();
    expect(edited).toEqual({
      apiUrl: API_URL,
      autoSync: 'false',
      syncInterval: '1 小时',
      proxyMode: '自定义代理',
      proxyHost: 'proxy.local',
      proxyPort: '3128',
    });

    await user.click(saveButton());
    await advance(0);
    expect(saveButton()).toHaveClass('ant-btn-loading');
    await advance(499);
    expect(saveButton()).toHaveClass('ant-btn-loading');
    expect(toasts()).toHaveLength(0);
    await advance(1);
    expect(saveButton()).not.toHaveClass('ant-btn-loading');
    expect(toasts()).toHaveLength(1);
    expect(shownValues()).toEqual(edited);
  });

  it('shows its success toast for 3 seconds', async () => {
    const user = setupUser();
    renderPage();
    await user.click(saveButton());
    const lifetime = await toastLifetime(SAVED);
    expect(lifetime).toBeGreaterThanOrEqual(2950);
    expect(lifetime).toBeLessThanOrEqual(3050);
  });

  it('ignores a second click and Enter while saving: one toast', async () => {
    const user = setupUser();
    renderPage();
    await user.dblClick(saveButton());
    await advance(100);
    expect(saveButton()).toHaveClass('ant-btn-loading');
    await user.type(apiBox(), '{Enter}');
    await user.click(saveButton());
    await advance(400);
    expect(toasts()).toHaveLength(1);
    await advance(2000);
    expect(toasts()).toHaveLength(1);
  });

  it('ignores a second click that comes before the spinner is drawn', async () => {
    renderPage();
    const settle = async () => {
      for (let i = 0; i < 50; i += 1) await Promise.resolve();
    };
    await act(async () => {
      // The first save has begun, but the page has not rendered since.
      fireEvent.click(saveButton());
      await settle();
      expect(saveButton()).not.toHaveClass('ant-btn-loading');
      fireEvent.click(saveButton());
      await settle();
    });
    expect(saveButton()).toHaveClass('ant-btn-loading');
    await advance(600);
    expect(toasts()).toHaveLength(1);
  });

  it('saves on Enter in a field', async () => {
    const user = setupUser();
    renderPage();
    await user.type(hostBox(), 'h{Enter}');
    await advance(0);
    expect(saveButton()).toHaveClass('ant-btn-loading');
    await advance(500);
    expect(toasts()).toHaveLength(1);
  });

  it.each([
    // API address typed, message shown, saved
    ['', true, false],
    ['   ', false, true],
    ['anything', false, true],
  ])('with the API address %j: message %s, saved %s', async (text, messageShown, saved) => {
    const user = setupUser();
    renderPage();
    await user.clear(apiBox());
    if (text) await user.type(apiBox(), text);
    await user.click(saveButton());
    await advance(0);
    const apiField = formItem('API 地址');
    expect(apiField.classList.contains('ant-form-item-has-error')).toBe(messageShown);
    expect(saveButton().classList.contains('ant-btn-loading')).toBe(saved);
    await advance(600);
    expect(toasts()).toHaveLength(saved ? 1 : 0);
    if (messageShown) {
      expect(within(apiField).getByText('请输入 API 地址')).toBeInTheDocument();
      // An emptied address shows the address again as its placeholder.
      expect(apiBox().value).toBe('');
      expect(apiBox().placeholder).toBe(API_URL);
    }
  });

  it('still confirms after the page is left, and shows the initial values on return', async () => {
    installBridge({ get_system_info: 'pending', greet: 'pending' });
    const user = setupUser();
    await renderAppAt('/settings');
    await advance(0);
    await user.type(hostBox(), 'proxy.local');
    await user.click(autoSyncSwitch());
    await user.click(saveButton());
    await advance(100);

    await user.click(screen.getByRole('link', { name: '仪表盘' }));
    expect(screen.getByRole('heading', { level: 3, name: '仪表盘' })).toBeInTheDocument();
    await advance(400);
    expect(toasts()).toHaveLength(1);

    await user.click(screen.getByRole('link', { name: '设置' }));
    expect(shownValues()).toEqual(INITIAL);
    expect(saveButton()).not.toHaveClass('ant-btn-loading');
  });
});
