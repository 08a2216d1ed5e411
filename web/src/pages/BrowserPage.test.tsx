import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AppProviders } from '../AppProviders';
import { installBridge } from '../test/bridge';
import { BrowserPage } from './BrowserPage';
import { renderAppAt } from './pageTestKit';

const HOME = 'https://www.amazon.com';

const renderPage = () => render(<BrowserPage />, { wrapper: AppProviders });

function addressBox() {
  return screen.getByPlaceholderText('输入 URL') as HTMLInputElement;
}

/** What each list row shows, top to bottom. */
function rows() {
  return [...document.querySelectorAll('.ant-list-item')].map((item) => {
    const tag = item.querySelector('.ant-tag')!;
    const action = item.querySelector('.ant-list-item-action button')!;
    return {
      name: item.querySelector('.ant-list-item-meta-title')!.textContent!.replace(tag.textContent!, ''),
      tag: tag.textContent,
      color: [...tag.classList].find((c) => /^ant-tag-(default|success|error)$/.test(c)),
      description: item.querySelector('.ant-list-item-meta-description')!.textContent,
      action: action.textContent,
      danger: action.classList.contains('ant-btn-dangerous'),
      icon: action.querySelector('.anticon')!.getAttribute('aria-label'),
    };
  });
}

function rowAction(name: string) {
  const item = screen.getByText(name).closest('.ant-list-item') as HTMLElement;
  return within(item.querySelector('.ant-list-item-action') as HTMLElement).getByRole('button');
}

let bridge: ReturnType<typeof installBridge>;

beforeEach(() => {
  // The dashboard's answers never arrive; this page must not call at all.
  bridge = installBridge({ get_system_info: 'pending', greet: 'pending' });
});

afterEach(() => {
  delete window.__TOVRIK__;
  vi.restoreAllMocks();
});

describe('BrowserPage', () => {
  it('first shows the quick-launch address, no sessions and the notes', () => {
    renderPage();
    expect(screen.getByRole('heading', { level: 3, name: '浏览器管理' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /新建会话/ })).toHaveClass('ant-btn-primary');
    expect(addressBox().value).toBe(HOME);
    expect(addressBox().closest('.ant-input-affix-wrapper')!.querySelector('.anticon-global')).not.toBeNull();

    const sessionsCard = screen.getByText('浏览器会话').closest('.ant-card') as HTMLElement;
    expect(within(sessionsCard).getByText('暂无浏览器会话')).toBeInTheDocument();
    expect(sessionsCard.querySelector('.ant-empty-image')).not.toBeNull();
    expect(sessionsCard.querySelector('.ant-list')).toBeNull();

    const notes = screen.getByText('Playwright 集成说明').closest('.ant-card') as HTMLElement;
    expect(notes).toHaveStyle({ marginTop: '16px' });
    expect(within(notes).getByText('浏览器自动化功能基于 Playwright 实现，支持以下特性：')).toBeInTheDocument();
    expect(within(notes).getAllByRole('listitem').map((li) => li.textContent)).toEqual([
      '多浏览器支持 (Chromium, Firefox, WebKit)',
      '代理配置和切换',
      '指纹浏览器模拟',
      '自动化脚本执行',
      '页面截图和录制',
    ]);
  });

  it('creates, starts and stops sessions, each start taking the box as it stands', async () => {
    const user = userEvent.setup();
    renderPage();
    const create = screen.getByRole('button', { name: /新建会话/ });
    await user.click(create);
    await user.click(create);

    const idle = (name: string) => ({
      name, tag: 'idle', color: 'ant-tag-default', description: 'URL: 未启动',
      action: '启动', danger: false, icon: 'play-circle',
    });
    const running = (name: string, url: string) => ({
      name, tag: 'running', color: 'ant-tag-success', description: `URL: ${url}`,
      action: '停止', danger: true, icon: 'stop',
    });
    const stopped = (name: string, url: string) => ({
      name, tag: 'stopped', color: 'ant-tag-error', description: `URL: ${url}`,
      action: '启动', danger: false, icon: 'play-circle',
    });
    expect(rows()).toEqual([idle('Browser 1'), idle('Browser 2')]);

    await user.click(rowAction('Browser 1'));
    expect(rows()).toEqual([running('Browser 1', HOME), idle('Browser 2')]);

    // Editing the box changes no session.
    await user.clear(addressBox());
    await user.type(addressBox(), 'https://example.org/a');
    expect(rows()).toEqual([running('Browser 1', HOME), idle('Browser 2')]);

    await user.click(rowAction('Browser 1'));
    expect(rows()).toEqual([stopped('Browser 1', HOME), idle('Browser 2')]);

    // Restarting a stopped session takes the box's text of that moment.
    await user.click(rowAction('Browser 1'));
    expect(rows()).toEqual([running('Browser 1', 'https://example.org/a'), idle('Browser 2')]);

    // An empty box is taken as is: running, shown as not started.
    await user.clear(addressBox());
    await user.click(rowAction('Browser 2'));
    expect(rows()).toEqual([running('Browser 1', 'https://example.org/a'), running('Browser 2', '未启动')]);

    // A third session keeps counting; no proxy line ever shows.
    await user.click(create);
    expect(rows()[2]).toEqual(idle('Browser 3'));
    expect(screen.queryByText(/代理:/)).toBeNull();
    expect(bridge).not.toHaveBeenCalled();
  });

  it('keeps sessions made within the same millisecond apart', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(4_200_000_000_000);
    const user = userEvent.setup();
    renderPage();
    const create = screen.getByRole('button', { name: /新建会话/ });
    await user.click(create);
    await user.click(create);

    // Starting the second must not start the first as well.
    await user.click(rowAction('Browser 2'));
    expect(rows().map((r) => r.tag)).toEqual(['idle', 'running']);
    await user.click(rowAction('Browser 1'));
    await user.click(rowAction('Browser 2'));
    expect(rows().map((r) => r.tag)).toEqual(['running', 'stopped']);
  });

  it('does nothing on "打开", whatever the box holds', async () => {
    const user = userEvent.setup();
    renderPage();
    await user.click(screen.getByRole('button', { name: /新建会话/ }));
    const open = screen.getByRole('button', { name: /打\s*开/ });
    expect(open).toHaveClass('ant-btn-primary');
    for (const text of ['', 'not a url', 'https://example.org/']) {
      await user.clear(addressBox());
      if (text) await user.type(addressBox(), text);
      const before = { rows: rows(), box: addressBox().value, text: document.body.textContent };
      await user.click(open);
      // Only the focus moves: no session, address or text changes.
      expect({ rows: rows(), box: addressBox().value, text: document.body.textContent }).toEqual(before);
    }
    expect(bridge).not.toHaveBeenCalled();
  });

  it('starts afresh after the route is left and shown again', async () => {
    const user = userEvent.setup();
    await renderAppAt('/browser');
    await user.click(screen.getByRole('button', { name: /新建会话/ }));
    await user.clear(addressBox());
    await user.type(addressBox(), 'https://example.org/');
    await user.click(rowAction('Browser 1'));
    expect(rows()).toHaveLength(1);

    await user.click(screen.getByRole('link', { name: '设置' }));
    await user.click(screen.getByRole('link', { name: '浏览器' }));
    expect(screen.getByText('暂无浏览器会话')).toBeInTheDocument();
    expect(rows()).toHaveLength(0);
    expect(addressBox().value).toBe(HOME);

    // The count starts over too.
    await user.click(screen.getByRole('button', { name: /新建会话/ }));
    expect(rows().map((r) => r.name)).toEqual(['Browser 1']);
  });
});
