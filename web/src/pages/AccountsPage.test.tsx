import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { Table, message } from 'antd';
import { AccountsPage, accountColumns, type Account } from './AccountsPage';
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
  toastLifetime,
  toastsWithoutMotion,
  visibleMessages,
  type User,
} from './pageTestKit';

// Driving the kit's dialogs and selects in jsdom is slow, the more so while the
// other test files run beside these: a per-test budget well above the default.
vi.setConfig({ testTimeout: 60_000 });

const EMPTY_TEXT = '暂无账号，点击"添加账号"开始';

const renderPage = () => renderWithUser(<AccountsPage />);

const nameInput = () => within(dialog()!).getByPlaceholderText('请输入账号名称');
const merchantInput = () => within(dialog()!).getByPlaceholderText('请输入商户ID');
const platformSelect = () => dialogSelect(0);
const marketplaceSelect = () => dialogSelect(1);
const addButton = () => dialogButton(/添\s*加/);
const toasts = () => screen.queryAllByText('账号添加成功');

const openDialog = (user: User) => openDialogWith(user, /添加账号/);

async function fillAndAdd(user: User, entry: { name: string; merchantId: string; marketplace: string }) {
  await openDialog(user);
  await user.type(nameInput(), entry.name);
  await user.type(merchantInput(), entry.merchantId);
  await choose(user, marketplaceSelect(), entry.marketplace);
  await user.click(addButton());
}

// Toasts leave by themselves after 3 s; tests take them away before counting new ones.
async function clearToasts() {
  await act(async () => {
    message.destroy();
  });
}

beforeAll(toastsWithoutMotion);

afterEach(clearToasts);

describe('AccountsPage', () => {
  it('first shows the header, the column titles and the empty text without a pager', () => {
    renderPage();
    expectFirstTableView({
      title: '账号管理',
      action: /添加账号/,
      columns: ['名称', '商户ID', '平台', '市场', '状态', '上次同步', '操作'],
      emptyText: EMPTY_TEXT,
    });
  });

  it('adds an account as the last row, closes and resets the form and shows the toast', async () => {
    const user = renderPage();
    await openDialog(user);
    expectDialogForm('添加账号', ['账号名称', '平台', '商户ID', '市场']);
    expect(shownSelection(platformSelect())).toBe('Amazon');
    expect(shownSelection(marketplaceSelect())).toBe('placeholder:请选择市场');
    expect(platformSelect().querySelector('.ant-select-clear')).toBeNull();

    await user.type(nameInput(), 'Main store');
    await user.type(merchantInput(), 'A2MERCHANT');
    await choose(user, marketplaceSelect(), '美国 (US)');
    await user.click(addButton());

    expect(dialog()).toBeNull();
    expect(tableRows()).toEqual([['Main store', 'A2MERCHANT', 'AMAZON', 'ATVPDKIKX0DER', 'disconnected', '-', '同步删除']]);
    const tags = rowElements()[0].querySelectorAll('.ant-tag');
    expect(tags[0]).toHaveClass('ant-tag-orange');
    expect(tags[1]).toHaveClass('ant-tag-default');
    expect(rowKeys()[0]).toMatch(/^\d+$/);
    await waitFor(() => expect(toasts()).toHaveLength(1));
    expect(toasts()[0].closest('.ant-message-notice-success')).not.toBeNull();
    // The global toast, outside the kit's app wrapper (and so outside the page theme).
    expect(toasts()[0].closest('.ant-app')).toBeNull();
    await clearToasts();

    // Reopened: only the platform is filled in, and no message is left.
    await openDialog(user);
    expect(nameInput()).toHaveValue('');
    expect(merchantInput()).toHaveValue('');
    expect(shownSelection(platformSelect())).toBe('Amazon');
    expect(shownSelection(marketplaceSelect())).toBe('placeholder:请选择市场');
    expect(visibleMessages()).toEqual([]);

    // A second account, with other choices, texts of spaces only and Enter to submit.
    await user.type(nameInput(), '   ');
    await choose(user, platformSelect(), 'eBay');
    await choose(user, marketplaceSelect(), '日本 (JP)');
    await user.type(merchantInput(), '  {Enter}');
    expect(dialog()).toBeNull();
    expect(tableRows()).toEqual([
      ['Main store', 'A2MERCHANT', 'AMAZON', 'ATVPDKIKX0DER', 'disconnected', '-', '同步删除'],
      ['   ', '  ', 'EBAY', 'A1VC38T7YXB528', 'disconnected', '-', '同步删除'],
    ]);
    expect(rowElements()[1].querySelector('.ant-tag')).toHaveClass('ant-tag-green');
    await waitFor(() => expect(toasts()).toHaveLength(1));
  });

  it('shows its success toast for 3 seconds', async () => {
    const user = renderPage();
    await openDialog(user);
    await user.type(nameInput(), 'Shop');
    await user.type(merchantInput(), 'M');
    await choose(user, marketplaceSelect(), '美国 (US)');
    // The clock is taken over for the add alone: the toast's timer starts then.
    vi.useFakeTimers();
    try {
      fireEvent.click(addButton());
      const lifetime = await toastLifetime('账号添加成功');
      expect(lifetime).toBeGreaterThanOrEqual(2950);
      expect(lifetime).toBeLessThanOrEqual(3050);
    } finally {
      vi.useRealTimers();
    }
  });

  it('shows each rule message on an untouched or emptied form and adds nothing', async () => {
    const user = renderPage();
    await openDialog(user);
    await user.click(addButton());
    // The platform starts filled in and cannot be cleared, so it never fails.
    await expectMessages(['请输入账号名称', '请输入商户ID', '请选择市场']);
    expect(dialog()).not.toBeNull();

    // Filled in and emptied again: the message comes back under that field alone.
    await user.type(nameInput(), 'x');
    await user.type(merchantInput(), 'y');
    await choose(user, marketplaceSelect(), '德国 (DE)');
    await user.clear(nameInput());
    await user.click(addButton());
    await expectMessages(['请输入账号名称']);
    expect(nameInput().closest('.ant-form-item')).toHaveTextContent('请输入账号名称');

    expect(emptyText()).toBe(EMPTY_TEXT);
    expect(toasts()).toHaveLength(0);
  });

  it.each(closeDialogBy)('keeps what was typed, and the messages, after closing with %s', async (_, close) => {
    const user = renderPage();
    await openDialog(user);
    await user.type(nameInput(), 'Draft');
    await choose(user, platformSelect(), 'Walmart');
    await choose(user, marketplaceSelect(), '英国 (UK)');
    await user.click(addButton());
    await expectMessages(['请输入商户ID']);

    await close(user);
    expect(dialog()).toBeNull();
    await openDialog(user);
    expect(nameInput()).toHaveValue('Draft');
    expect(merchantInput()).toHaveValue('');
    expect(shownSelection(platformSelect())).toBe('Walmart');
    expect(shownSelection(marketplaceSelect())).toBe('英国 (UK)');
    expect(visibleMessages()).toEqual(['请输入商户ID']);
    expect(tableRows()).toEqual([]);
  });

  it('puts the eleventh account on a second table page, newest last', async () => {
    const user = renderPage();
    for (let i = 1; i <= 11; i++) {
      await fillAndAdd(user, { name: `Shop ${i}`, merchantId: `M${i}`, marketplace: '美国 (US)' });
    }
    expect(tableRows().map((r) => r[0])).toEqual([...Array(10)].map((_, i) => `Shop ${i + 1}`));
    // Rows added within one millisecond still have keys of their own.
    expect(new Set(rowKeys()).size).toBe(10);
    expect(pagerItems()).toEqual(['1', '2']);
    await user.click(screen.getByTitle('2'));
    expect(tableRows().map((r) => r[0])).toEqual(['Shop 11']);
  }, 120_000);

  it('does nothing on the row buttons', async () => {
    const user = renderPage();
    await fillAndAdd(user, { name: 'Shop', merchantId: 'M', marketplace: '美国 (US)' });
    await waitFor(() => expect(toasts()).toHaveLength(1));
    await clearToasts();
    const before = tableRows();
    const table = document.querySelector('.ant-table') as HTMLElement;
    await user.click(within(table).getByRole('button', { name: /同\s*步/ }));
    await user.click(within(table).getByRole('button', { name: /删\s*除/ }));
    expect(tableRows()).toEqual(before);
    expect(dialog()).toBeNull();
    expect(toasts()).toHaveLength(0);
  });

  it('starts empty again, with a fresh form, after leaving the route and coming back', async () => {
    const user = setupUser();
    await renderAppAt('/accounts', Providers);
    await fillAndAdd(user, { name: 'Shop', merchantId: 'M', marketplace: '美国 (US)' });
    await openDialog(user);
    await user.type(nameInput(), 'Draft');
    await user.click(dialogButton(/取\s*消/));
    expect(tableRows()).toHaveLength(1);

    await user.click(screen.getByRole('link', { name: '任务中心' }));
    await user.click(screen.getByRole('link', { name: '账号管理' }));
    expect(tableRows()).toEqual([]);
    expect(emptyText()).toBe(EMPTY_TEXT);
    await openDialog(user);
    expect(nameInput()).toHaveValue('');
    expect(shownSelection(platformSelect())).toBe('Amazon');
  });

  it('shows every platform and status in its tag colour and the last sync time when there is one', () => {
    const row = (id: string, platform: string, status: string, lastSync: string | null): Account => ({
      id,
      name: 'n',
      platform,
      merchantId: 'm',
      marketplace: 'A1PA6795UKMFR9',
      status,
      lastSync,
    });
    render(
      <Providers>
        <Table<Account>
          columns={accountColumns}
          rowKey="id"
          dataSource={[
            row('1', 'amazon', 'connected', '2026-12-12 10:00'),
            row('2', 'walmart', 'error', ''),
            row('3', 'ebay', 'disconnected', null),
          ]}
        />
      </Providers>,
    );
    const colour = (tag: Element) => tag.className.match(/ant-tag-(\w+)/)![1];
    const cells = rowElements().map((tr) => {
      const [platform, status] = [...tr.querySelectorAll('.ant-tag')];
      const lastSync = tr.querySelectorAll('td')[5].textContent;
      return [platform.textContent, colour(platform), status.textContent, colour(status), lastSync];
    });
    expect(cells).toEqual([
      ['AMAZON', 'orange', 'connected', 'success', '2026-12-12 10:00'],
      ['WALMART', 'blue', 'error', 'error', '-'],
      ['EBAY', 'green', 'disconnected', 'default', '-'],
    ]);
  });
});
