import { act, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { renderAppAt } from './pages/pageTestKit';
import { GREETING, SYSTEM_INFO, installBridge } from './test/bridge';
import { installViewport, resizeViewport } from './test/viewport';

function pageTitle() {
  const content = document.querySelector('.app-content')!;
  return content.querySelector('h3')?.textContent ?? null;
}

function selectedItems() {
  return [...document.querySelectorAll('.ant-menu-item-selected')].map((el) => el.textContent);
}

beforeEach(() => {
  // The dashboard's answers never arrive unless a test says otherwise.
  installBridge({ get_system_info: 'pending', greet: 'pending' });
});

afterEach(() => {
  delete window.__TOVRIK__;
  vi.unstubAllGlobals();
});

describe('AppLayout', () => {
  it('shows the five menu items in order, each a link to its route', async () => {
    await renderAppAt('/');
    const menu = screen.getByRole('menu');
    const links = within(menu).getAllByRole('link');
    expect(links.map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
      ['仪表盘', '/'],
      ['账号管理', '/accounts'],
      ['任务中心', '/tasks'],
      ['浏览器', '/browser'],
      ['设置', '/settings'],
    ]);
    // Each item carries its outlined icon before the label.
    const icons = within(menu)
      .getAllByRole('menuitem')
      .map((item) => item.querySelector('.anticon')?.getAttribute('aria-label'));
    expect(icons).toEqual(['dashboard', 'shop', 'robot', 'global', 'setting']);
  });

  it.each([
    // path, page title shown, menu items selected
    ['/', '仪表盘', ['仪表盘']],
    ['/accounts', '账号管理', ['账号管理']],
    ['/tasks', '任务中心', ['任务中心']],
    ['/browser', '浏览器管理', ['浏览器']],
    ['/settings', '设置', ['设置']],
    // The router ignores case and a trailing slash; selection is exact text.
    ['/Tasks', '任务中心', []],
    ['/tasks/', '任务中心', []],
    // No catch-all: an unknown path leaves the content area empty.
    ['/index.html', null, []],
    ['/nowhere/deep', null, []],
  ])('at %s shows page %s and selects %j', async (path, title, selected) => {
    await renderAppAt(path);
    expect(pageTitle()).toBe(title);
    expect(selectedItems()).toEqual(selected);
    if (title === null) {
      expect(document.querySelector('.app-content')).toBeEmptyDOMElement();
    }
  });

  it('lays out the frame with its own classes and the layout background', async () => {
    await renderAppAt('/');
    const layout = document.querySelector('.app-layout')!;
    expect(layout).toHaveClass('ant-layout');
    const sider = layout.querySelector(':scope > .app-sider')!;
    expect(sider).toHaveClass('ant-layout-sider');
    expect(sider.querySelector('.app-logo')).toHaveTextContent('Tovrik Platform');
    expect(within(sider as HTMLElement).getByRole('menu')).toHaveClass('ant-menu-light', 'ant-menu-inline');
    const content = layout.querySelector('.app-content') as HTMLElement;
    expect(content).toHaveClass('ant-layout-content');
    expect(content.style.background).toBe('rgb(243, 244, 245)');
  });

  it('collapses and expands only through the trigger, and keeps that across pages', async () => {
    const user = userEvent.setup();
    await renderAppAt('/');
    const sider = document.querySelector('.app-sider')!;
    const trigger = sider.querySelector('.ant-layout-sider-trigger') as HTMLElement;
    const logo = sider.querySelector('.app-logo')!;
    expect(trigger.querySelector('.anticon')).toHaveAttribute('aria-label', 'left');

    await user.click(trigger);
    expect(sider).toHaveClass('ant-layout-sider-collapsed');
    expect(logo).toHaveTextContent(/^P$/);
    expect(trigger.querySelector('.anticon')).toHaveAttribute('aria-label', 'right');
    expect(screen.getByRole('menu')).toHaveClass('ant-menu-inline-collapsed');

    // Switching pages keeps the panel collapsed.
    await user.click(screen.getByRole('link', { name: '设置' }));
    expect(pageTitle()).toBe('设置');
    expect(sider).toHaveClass('ant-layout-sider-collapsed');

    await user.click(trigger);
    expect(sider).not.toHaveClass('ant-layout-sider-collapsed');
    expect(logo).toHaveTextContent(/^Tovrik Platform$/);
  });

  it('keeps the panel as it is while the window narrows or widens past every breakpoint', async () => {
    const user = userEvent.setup();
    installViewport(1920);
    await renderAppAt('/');
    const sider = document.querySelector('.app-sider') as HTMLElement;
    const shown = () => [sider.classList.contains('ant-layout-sider-collapsed'), sider.style.width];
    // Down past each of the kit's breakpoints (1600, 1200, 992, 768, 576, 480), and up again.
    const narrowing = [1599, 1199, 991, 900, 767, 575, 479, 320];
    for (const width of narrowing) {
      act(() => resizeViewport(width));
      expect(shown(), `at ${width} pixels`).toEqual([false, '200px']);
    }
    await user.click(sider.querySelector('.ant-layout-sider-trigger')!);
    for (const width of [...narrowing].reverse().concat(1920)) {
      act(() => resizeViewport(width));
      expect(shown(), `at ${width} pixels`).toEqual([true, '80px']);
    }
  });

  it('switches pages from the menu, pushing history only for another path', async () => {
    const user = userEvent.setup();
    await renderAppAt('/');
    const start = window.history.length;

    await user.click(screen.getByRole('link', { name: '任务中心' }));
    expect(window.location.pathname).toBe('/tasks');
    expect(pageTitle()).toBe('任务中心');
    expect(selectedItems()).toEqual(['任务中心']);
    expect(window.history.length).toBe(start + 1);

    // The item of the page already shown replaces the entry.
    await user.click(screen.getByRole('link', { name: '任务中心' }));
    expect(window.history.length).toBe(start + 1);

    // Back through history shows the dashboard again.
    await act(async () => {
      window.history.back();
      await new Promise((resolve) => window.addEventListener('popstate', resolve, { once: true }));
    });
    expect(window.location.pathname).toBe('/');
    expect(pageTitle()).toBe('仪表盘');
    expect(selectedItems()).toEqual(['仪表盘']);
  });

  it('rebuilds the dashboard on each visit, calling the host again', async () => {
    const user = userEvent.setup();
    const bridge = installBridge({ get_system_info: { value: SYSTEM_INFO }, greet: { value: GREETING } });
    await renderAppAt('/');
    expect(await screen.findByText(GREETING)).toBeInTheDocument();
    expect(bridge).toHaveBeenCalledTimes(2);

    await user.click(screen.getByRole('link', { name: '账号管理' }));
    expect(screen.queryByText(GREETING)).not.toBeInTheDocument();
    await user.click(screen.getByRole('link', { name: '仪表盘' }));
    expect(bridge).toHaveBeenCalledTimes(4);
    expect(await screen.findByText(GREETING)).toBeInTheDocument();

    // Choosing the dashboard again while it is shown rebuilds nothing.
    await user.click(screen.getByRole('link', { name: '仪表盘' }));
    expect(bridge).toHaveBeenCalledTimes(4);
  });
});
