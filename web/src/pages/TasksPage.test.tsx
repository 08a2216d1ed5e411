import { render, screen, waitFor, within } from '@testing-library/react';
import { Table, message } from 'antd';
import { TasksPage, taskColumns, taskPercent, type Task } from './TasksPage';
import {
  Providers,
  choose,
  closeDialogBy,
  dialog,
  dialogButton,
  dialogSelect,
  emptyText,
  expectDialogForm,
  expectFirstTableView,
  expectMessages,
  openDialogWith,
  pagerItems,
  renderAppAt,
  renderWithUser,
  rowElements,
  rowKeys,
  setupUser,
  shownSelection,
  tableRows,
  visibleMessages,
  type User,
} from './pageTestKit';

// Driving the kit's dialogs and selects in jsdom is slow, the more so while the
// other test files run beside these: a per-test budget well above the default.
vi.setConfig({ testTimeout: 60_000 });

const renderPage = () => renderWithUser(<TasksPage />);

const toasts = () => [...document.querySelectorAll('.ant-message-notice')].map((n) => n.textContent);

const typeSelect = () => dialogSelect(0);
const totalInput = () => within(dialog()!).getByRole('spinbutton');
const createButton = () => dialogButton(/创\s*建/);

const openDialog = (user: User) => openDialogWith(user, /创建任务/);

async function createTask(user: User, type: string) {
  await openDialog(user);
  await choose(user, typeSelect(), type);
  await user.click(createButton());
}

afterEach(() => {
  vi.useRealTimers();
});

describe('TasksPage', () => {
  it('first shows the header, the column titles and "暂无任务" without a pager', () => {
    renderPage();
    expectFirstTableView({
      title: '任务中心',
      action: /创建任务/,
      columns: ['任务类型', '状态', '进度', '创建时间', '操作'],
      emptyText: '暂无任务',
    });
  });

  it('creates pending tasks newest first, closes and resets the form, without a toast', async () => {
    // Both tasks are made within the same millisecond.
    const now = Date.UTC(2031, 5, 1, 9, 5, 7);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(now);
    const createdAt = new Date(now).toLocaleString();

    const user = renderPage();
    await openDialog(user);
    expectDialogForm('创建任务', ['任务类型', '目标数量']);
    expect(shownSelection(typeSelect())).toBe('placeholder:请选择任务类型');
    expect(totalInput()).toHaveValue('100');
    expect(totalInput().closest('.ant-input-number')).toHaveStyle({ width: '100%' });

    // The type alone; the quantity stays at 100.
    await choose(user, typeSelect(), 'ASIN 详情采集');
    await user.click(createButton());
    expect(dialog()).toBeNull();
    expect(tableRows()).toEqual([['ASIN 详情采集', 'pending', '0%', createdAt, '开始']]);
    expect(rowKeys()).toEqual([String(now)]);
    const row = rowElements()[0];
    expect(row.querySelector('.ant-tag')).toHaveClass('ant-tag-default');
    const bar = row.querySelector('.ant-progress')!;
    expect(bar).toHaveClass('ant-progress-line', 'ant-progress-small');
    expect(bar).not.toHaveClass('ant-progress-status-exception');
    expect(within(row as HTMLElement).getByRole('button').querySelector('.anticon')).toHaveAttribute(
      'aria-label',
      'play-circle',
    );
    // The kit draws toasts later, in the order they were asked for: once a
    // toast asked for now is drawn, one from the creation would be too.
    message.info('marker');
    await waitFor(() => expect(toasts()).toContain('marker'));
    expect(toasts()).toEqual(['marker']);
    message.destroy();

    // Reopened: no type and 100 again, no message left.
    await openDialog(user);
    expect(shownSelection(typeSelect())).toBe('placeholder:请选择任务类型');
    expect(totalInput()).toHaveValue('100');
    expect(visibleMessages()).toEqual([]);

    // The second task goes on top, with an id of its own.
    await choose(user, typeSelect(), '评论采集');
    await user.clear(totalInput());
    await user.type(totalInput(), '8{Enter}');
    expect(dialog()).toBeNull();
    expect(tableRows().map((r) => r[0])).toEqual(['评论采集', 'ASIN 详情采集']);
    expect(rowKeys()).toEqual([String(now + 1), String(now)]);
  });

  it('shows each rule message on an untouched or emptied form and creates nothing', async () => {
    const user = renderPage();
    await openDialog(user);
    await user.click(createButton());
    await expectMessages(['请选择任务类型']);

    await choose(user, typeSelect(), '卖家信息采集');
    await user.clear(totalInput());
    await user.click(createButton());
    await expectMessages(['请输入目标数量']);
    expect(totalInput().closest('.ant-form-item')).toHaveTextContent('请输入目标数量');
    expect(dialog()).not.toBeNull();
    expect(emptyText()).toBe('暂无任务');
  });

  it.each([
    // typed, shown once the field is left
    ['0', '1'],
    ['-5', '1'],
    ['20000', '10000'],
    ['2.5', '2.5'],
    ['10000', '10000'],
  ])('holds the quantity %s within 1..10000 as %s', async (typed, shown) => {
    const user = renderPage();
    await openDialog(user);
    await user.clear(totalInput());
    await user.type(totalInput(), typed);
    await user.tab();
    expect(totalInput()).toHaveValue(shown);
  });

  it('steps the quantity by 1 with its arrows and the arrow keys, and stops at the bounds', async () => {
    const user = renderPage();
    await openDialog(user);
    const arrow = (which: 'up' | 'down') =>
      dialog()!.querySelector(`.ant-input-number-handler-${which}`) as HTMLElement;
    await user.click(arrow('up'));
    expect(totalInput()).toHaveValue('101');
    await user.click(arrow('down'));
    await user.click(arrow('down'));
    expect(totalInput()).toHaveValue('99');
    await user.type(totalInput(), '{ArrowUp}{ArrowUp}{ArrowUp}');
    expect(totalInput()).toHaveValue('102');
    await user.type(totalInput(), '{ArrowDown}');
    expect(totalInput()).toHaveValue('101');

    await user.clear(totalInput());
    await user.type(totalInput(), '2');
    await user.click(arrow('down'));
    await user.click(arrow('down'));
    expect(totalInput()).toHaveValue('1');
    await user.clear(totalInput());
    await user.type(totalInput(), '9999');
    await user.click(arrow('up'));
    await user.click(arrow('up'));
    expect(totalInput()).toHaveValue('10000');
  });

  it('brings the quantity within range when Enter is pressed', async () => {
    const user = renderPage();
    await openDialog(user);
    await user.clear(totalInput());
    await user.type(totalInput(), '20000{Enter}');
    expect(totalInput()).toHaveValue('10000');
    // Enter also submitted the form, which lacks a type.
    await expectMessages(['请选择任务类型']);
  });

  it.each(closeDialogBy)('keeps the entries, and the messages, after closing with %s', async (_, close) => {
    const user = renderPage();
    await openDialog(user);
    await user.click(createButton());
    await expectMessages(['请选择任务类型']);
    await user.clear(totalInput());
    await user.type(totalInput(), '250');

    await close(user);
    expect(dialog()).toBeNull();
    await openDialog(user);
    expect(totalInput()).toHaveValue('250');
    expect(visibleMessages()).toEqual(['请选择任务类型']);

    await choose(user, typeSelect(), '关键词排名');
    await close(user);
    await openDialog(user);
    expect(shownSelection(typeSelect())).toBe('关键词排名');
    expect(tableRows()).toEqual([]);
  });

  it('pushes the oldest task onto a second table page with the eleventh', async () => {
    const user = renderPage();
    await createTask(user, '关键词排名');
    for (let i = 2; i <= 11; i++) await createTask(user, '评论采集');
    expect(tableRows().map((r) => r[0])).toEqual(Array(10).fill('评论采集'));
    const firstPageKeys = rowKeys().map(Number);
    expect(firstPageKeys).toEqual([...firstPageKeys].sort((a, b) => b - a));
    expect(new Set(firstPageKeys).size).toBe(10);
    expect(pagerItems()).toEqual(['1', '2']);
    await user.click(screen.getByTitle('2'));
    expect(tableRows().map((r) => r[0])).toEqual(['关键词排名']);
    expect(Number(rowKeys()[0])).toBeLessThan(Math.min(...firstPageKeys));
  }, 120_000);

  it('starts empty again, with a fresh form, after leaving the route and coming back', async () => {
    const user = setupUser();
    await renderAppAt('/tasks', Providers);
    await createTask(user, '评论采集');
    await openDialog(user);
    await choose(user, typeSelect(), '卖家信息采集');
    await user.click(dialogButton(/取\s*消/));
    expect(tableRows()).toHaveLength(1);

    await user.click(screen.getByRole('link', { name: '账号管理' }));
    await user.click(screen.getByRole('link', { name: '任务中心' }));
    expect(tableRows()).toEqual([]);
    expect(emptyText()).toBe('暂无任务');
    await openDialog(user);
    expect(shownSelection(typeSelect())).toBe('placeholder:请选择任务类型');
    expect(totalInput()).toHaveValue('100');
  });

  it('shows each status with its tag colour, bar state and row button', () => {
    const task = (id: string, type: string, status: string, progress: number, total: number): Task => ({
      id,
      type,
      status,
      progress,
      total,
      createdAt: '2026/12/12 10:00:00',
    });
    render(
      <Providers>
        <Table<Task>
          columns={taskColumns}
          rowKey="id"
          dataSource={[
            task('1', 'seller', 'pending', 0, 100),
            task('2', 'keyword', 'running', 1, 8),
            task('3', 'review', 'completed', 1, 3),
            task('4', 'asin_detail', 'failed', 2, 0),
            task('5', 'unknown_kind', 'pending', 0, 0),
          ]}
        />
      </Providers>,
    );
    const shown = rowElements().map((tr) => {
      const cells = tr.querySelectorAll('td');
      const tag = tr.querySelector('.ant-tag')!;
      const bar = tr.querySelector('.ant-progress')!;
      const icon = cells[4].querySelector('.anticon');
      return [
        cells[0].textContent,
        tag.textContent,
        tag.className.match(/ant-tag-(\w+)/)![1],
        bar.querySelector('.ant-progress-bg')!.getAttribute('style')!.match(/width: ([\d.]+%)/)![1],
        bar.classList.contains('ant-progress-status-exception'),
        cells[4].textContent,
        icon?.getAttribute('aria-label') ?? null,
      ];
    });
    expect(shown).toEqual([
      ['卖家信息采集', 'pending', 'default', '0%', false, '开始', 'play-circle'],
      ['关键词排名', 'running', 'processing', '13%', false, '暂停', 'pause-circle'],
      ['评论采集', 'completed', 'success', '33%', false, '', null],
      ['ASIN 详情采集', 'failed', 'error', '0%', true, '', null],
      ['unknown_kind', 'pending', 'default', '0%', false, '开始', 'play-circle'],
    ]);
  });

  it.each([
    // progress, total, percent
    [1, 8, 13],
    [1, 3, 33],
    [2, 3, 67],
    [1, 200, 1],
    [0, 100, 0],
    [100, 100, 100],
    [5, 0, 0],
    [5, -1, 0],
  ])('taskPercent of %d of %d is %d', (progress, total, percent) => {
    expect(taskPercent({ progress, total })).toBe(percent);
  });
});
