import { StrictMode } from 'react';
import { act, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AppProviders } from '../AppProviders';
import { DashboardPage } from './DashboardPage';
import { GREETING, SYSTEM_INFO, deferred, installBridge, type Answer, type Deferred } from '../test/bridge';

const SYSTEM_LINE = '系统: windows (x86_64) | 版本: 0.0.2';

const renderDashboard = () => render(<DashboardPage />, { wrapper: AppProviders });

// Lets every settled host answer reach the page.
async function flush() {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

function greetingCard() {
  return screen.queryByText(GREETING)?.closest('.ant-card') ?? null;
}

afterEach(() => {
  delete window.__TOVRIK__;
});

describe('DashboardPage', () => {
  it('issues both host calls together on mount, system information first', () => {
    const bridge = installBridge({ get_system_info: 'pending', greet: 'pending' });
    renderDashboard();
    // Both calls are out before any answer: neither waits for the other.
    expect(bridge.mock.calls).toEqual([
      ['get_system_info', {}, undefined],
      ['greet', { name: 'Tovrik User' }, undefined],
    ]);
  });

  it.each<[string, Answer, Answer, boolean, boolean]>([
    // case, get_system_info, greet, card shown, system line shown
    ['both answers', { value: SYSTEM_INFO }, { value: GREETING }, true, true],
    ['only the greeting', { error: 'no info' }, { value: GREETING }, true, false],
    ['only the system information', { value: SYSTEM_INFO }, { error: 'no greeting' }, false, false],
    ['neither answer', { error: 'no info' }, { error: 'no greeting' }, false, false],
    ['no answer yet', 'pending', 'pending', false, false],
  ])('with %s', async (_, info, greet, cardShown, lineShown) => {
    installBridge({ get_system_info: info, greet });
    renderDashboard();
    await flush();

    expect(greetingCard() !== null).toBe(cardShown);
    expect(screen.queryByText(SYSTEM_LINE) !== null).toBe(lineShown);
    if (lineShown) {
      const line = screen.getByText(SYSTEM_LINE);
      expect(line).toHaveClass('ant-typography-secondary');
      expect(line).toHaveStyle({ marginLeft: '16px' });
      expect(greetingCard()).toContainElement(line);
    }
    // Title, statistics and quick actions are there whatever the host did.
    expect(screen.getByRole('heading', { level: 3, name: '仪表盘' })).toBeInTheDocument();
    expect(document.querySelectorAll('.ant-statistic')).toHaveLength(4);
    expect(document.querySelectorAll('.platform-quick-actions > .ant-card-grid')).toHaveLength(4);
  });

  it('inserts the card between the title and the statistics when the greeting arrives', async () => {
    const greet = deferred<string>();
    const info = deferred<typeof SYSTEM_INFO>();
    window.__TOVRIK__ = {
      invoke: (cmd) => (cmd === 'greet' ? greet.promise : info.promise),
    };
    renderDashboard();
    expect(greetingCard()).toBeNull();

    // Answers in the other order than the calls: the card comes with the
    // greeting, the system line once both are in.
    await act(async () => greet.resolve(GREETING));
    const card = greetingCard()!;
    expect(card).not.toBeNull();
    expect(card).toHaveStyle({ marginBottom: '24px' });
    expect(screen.queryByText(SYSTEM_LINE)).toBeNull();
    const title = screen.getByRole('heading', { level: 3 });
    const firstStatistic = document.querySelector('.ant-statistic')!;
    expect(title.compareDocumentPosition(card) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(card.compareDocumentPosition(firstStatistic) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();

    await act(async () => info.resolve(SYSTEM_INFO));
    expect(within(card as HTMLElement).getByText(SYSTEM_LINE)).toBeInTheDocument();
  });

  it('drops the answers of an effect run that has been cleaned up', async () => {
    // After a real unmount React ignores late answers by itself, so this is
    // seen through strict mode instead: React runs the effect, cleans it up
    // and runs it again on the same page. Answers to the first run, arriving
    // last, must not replace those of the run that stays.
    const calls: Record<string, Deferred<unknown>[]> = { get_system_info: [], greet: [] };
    window.__TOVRIK__ = {
      invoke: (cmd) => {
        const answer = deferred<unknown>();
        calls[cmd].push(answer);
        return answer.promise;
      },
    };
    render(
      <StrictMode>
        <AppProviders>
          <DashboardPage />
        </AppProviders>
      </StrictMode>,
    );
    expect(calls.greet).toHaveLength(2);
    const [cleanedUp, current] = [0, 1];
    await act(async () => {
      calls.greet[current].resolve(GREETING);
      calls.get_system_info[current].resolve(SYSTEM_INFO);
    });
    await act(async () => {
      calls.greet[cleanedUp].resolve('Hello from before the clean-up');
      calls.get_system_info[cleanedUp].resolve({ os: 'stale', arch: 'stale', version: 'stale' });
    });
    expect(greetingCard()).not.toBeNull();
    expect(screen.getByText(SYSTEM_LINE)).toBeInTheDocument();
    expect(screen.queryByText('Hello from before the clean-up')).toBeNull();
  });

  it('calls the host again on every mount', () => {
    const bridge = installBridge({ get_system_info: 'pending', greet: 'pending' });
    renderDashboard().unmount();
    renderDashboard();
    expect(bridge.mock.calls.map(([cmd]) => cmd)).toEqual([
      'get_system_info',
      'greet',
      'get_system_info',
      'greet',
    ]);
  });

  it('shows the four statistics at 0 with their icons in the token colours', () => {
    installBridge({ get_system_info: 'pending', greet: 'pending' });
    renderDashboard();
    const statistics = [...document.querySelectorAll('.ant-statistic')].map((s) => ({
      title: s.querySelector('.ant-statistic-title')!.textContent,
      value: s.querySelector('.ant-statistic-content-value')!.textContent,
      icon: s.querySelector('.ant-statistic-content-prefix .anticon')!.getAttribute('aria-label'),
      spin: s.querySelector('.ant-statistic-content-prefix .anticon-spin') !== null,
      color: (s.querySelector('.ant-statistic-content') as HTMLElement).style.color,
    }));
    expect(statistics).toEqual([
      { title: '卖家账号', value: '0', icon: 'shop', spin: false, color: 'rgb(82, 105, 133)' },
      { title: '今日完成', value: '0', icon: 'check-circle', spin: false, color: 'rgb(40, 115, 83)' },
      { title: '运行中', value: '0', icon: 'sync', spin: true, color: 'rgb(82, 105, 133)' },
      { title: '待处理', value: '0', icon: 'warning', spin: false, color: 'rgb(137, 94, 25)' },
    ]);
    // One a line on narrow screens, two from sm, four from lg.
    for (const col of document.querySelectorAll('.ant-row:has(.ant-statistic) > .ant-col')) {
      expect(col).toHaveClass('ant-col-xs-24', 'ant-col-sm-12', 'ant-col-lg-6');
    }
  });

  it('shows the quick actions as borderless-shadow grid cells that do nothing', async () => {
    installBridge({ get_system_info: 'pending', greet: 'pending' });
    renderDashboard();
    const card = screen.getByText('快速操作').closest('.ant-card')!;
    const grid = card.querySelector('.ant-card-body > .platform-quick-actions')!;
    const cells = [...grid.children] as HTMLElement[];
    expect(
      cells.map((cell) => {
        const icon = cell.querySelector('.anticon') as HTMLElement;
        return [
          icon.getAttribute('aria-label'),
          icon.style.color,
          icon.classList.contains('anticon-spin'),
          cell.textContent,
        ];
      }),
    ).toEqual([
      ['shop', 'rgb(82, 105, 133)', false, '添加账号'],
      ['sync', 'rgb(40, 115, 83)', false, '同步数据'],
      ['check-circle', 'rgb(82, 105, 133)', false, '创建任务'],
      ['warning', 'rgb(137, 94, 25)', false, '查看日志'],
    ]);
    for (const cell of cells) {
      expect(cell).toHaveClass('ant-card-grid');
      expect(cell.style.width).toBe('100%');
      expect(cell.style.textAlign).toBe('center');
      expect(cell.style.float).toBe('none');
      expect(cell.style.boxShadow).toBe('none');
      expect((cell.querySelector('.anticon') as HTMLElement).style.fontSize).toBe('32px');
      expect(cell.querySelector(':scope > div')).toHaveStyle({ marginTop: '8px' });
    }

    // A click changes nothing.
    const before = document.body.innerHTML;
    await userEvent.click(cells[0]);
    expect(document.body.innerHTML).toBe(before);
  });
});
