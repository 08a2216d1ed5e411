import type { ReactNode } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConfigProvider, Table, message } from 'antd';
import { AppProviders } from '../AppProviders';
import { App } from '../App';
import { AccountsPage, accountColumns, type Account } from './AccountsPage';

const EMPTY_TEXT = '暂无账号，点击"添加账号"开始';

// The app's providers with the kit's motion off, so a closed dialog is gone at once.
function Providers({ children }: { children: ReactNode }) {
  return (
    <AppProviders>
      <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>
    </AppProviders>
  );
}

function renderPage() {
  const user = userEvent.setup({ delay: null });
  render(
    <Providers>
      <AccountsPage />
    </Providers>,
  );
  return user;
}

const dialog = () => screen.queryByRole('dialog');
const nameInput = () => within(dialog()!).getByPlaceholderText('请输入账号名称');
const merchantInput = () => within(dialog()!).getByPlaceholderText('请输入商户ID');
const [platformSelect, marketplaceSelect] = [0, 1].map(
  (i) => () => within(dialog()!).getAllByRole('combobox')[i].closest('.ant-select')!,
);

function shownSelection(select: Element) {
  const item = select.querySelector('.ant-select-selection-item');
  return item ? item.textContent : `placeholder:${select.querySelector('.ant-select-selection-placeholder')?.textContent}`;
}

async function choose(user: ReturnType<typeof userEvent.setup>, select: Element, label: string) {
  await user.click(within(select as HTMLElement).getByRole('combobox'));
  const option = [...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option')].find(
    (o) => o.getAttribute('title') === label,
  );
  if (!option) throw new Error(`no open option ${label}`);
  await user.click(option);
}

async function openDialog(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByRole('button', { name: /添加账号/ }));
  expect(dialog()).not.toBeNull();
}

async function fillAndAdd(
  user: ReturnType<typeof userEvent.setup>,
  entry: { name: string; merchantId: string; marketplace: string; platform?: string },
) {
  await openDialog(user);
  await user.type(nameInput(), entry.name);
  if (entry.platform) await choose(user, platformSelect(), entry.platform);
  await user.type(merchantInput(), entry.merchantId);
  await choose(user, marketplaceSelect(), entry.marketplace);
  await user.click(within(dialog()!).getByRole('button', { name: /添\s*加/ }));
}

function tableRows() {
  return [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map((row) =>
    [...row.querySelectorAll('td')].map((td) => td.textContent),
  );
}

function visibleMessages() {
  return [...document.querySelectorAll('.ant-form-item-explain-error')].map((e) => e.textContent);
}

// Validation runs asynchronously: wait for the messages to settle.
async function expectMessages(expected: string[]) {
  await waitFor(() => expect(visibleMessages()).toEqual(expected));
}

// user-event leaves keyCode at 0, and the dialog reads keyCode, so the key is sent by hand.
function pressEscape() {
  fireEvent.keyDown(document.activeElement!, { key: 'Escape', code: 'Escape', keyCode: 27 });
}

beforeAll(() => {
  // Toasts render in a root of their own; without motion a destroyed toast leaves at once.
  ConfigProvider.config({
    holderRender: (children) => <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>,
  });
});

afterEach(async () => {
  await act(async () => {
    message.destroy();
  });
});

const toasts = () => screen.queryAllByText('账号添加成功');

describe('AccountsPage', () => {
  it('first shows the header, the column titles and the empty text without a pager', () => {
    renderPage();
    const title = screen.getByRole('heading', { level: 3, name: '账号管理' });
    const addButton = screen.getByRole('button', { name: /添加账号/ });
    expect(addButton).toHaveClass('ant-btn-primary');
    expect(addButton.querySelector('.anticon')).toHaveAttribute('aria-label', 'plus');
    const header = title.parentElement!;
    expect(header).toContainElement(addButton);
    expect(header).toHaveStyle({ display: 'flex', justifyContent: 'space-between', marginBottom: '16px' });

    const headers = [...document.querySelectorAll('.ant-card .ant-table-thead th')].map((th) => th.textContent);
    expect(headers).toEqual(['名称', '商户ID', '平台', '市场', '状态', '上次同步', '操作']);
    expect(document.querySelector('.ant-card-head')).toBeNull();
    expect(document.querySelector('.ant-table-placeholder')!.textContent).toBe(EMPTY_TEXT);
    expect(document.querySelector('.ant-pagination')).toBeNull();
    expect(dialog()).toBeNull();
  });

  it('adds an account as the last row, closes and resets the form and shows the toast', async () => {
    const user = renderPage();
    await openDialog(user);
    const form = dialog()!.querySelector('form')!;
    expect(form).toHaveClass('ant-form-vertical');
    expect([...form.querySelectorAll('label')].map((l) => l.textContent)).toEqual(['账号名称', '平台', '商户ID', '市场']);
    expect(screen.getByText('添加账号', { selector: '.ant-modal-title' })).toBeInTheDocument();
    expect(dialog()!.querySelector('.ant-modal-footer')).toBeNull();
    expect(shownSelection(platformSelect())).toBe('Amazon');
    expect(shownSelection(marketplaceSelect())).toBe('placeholder:请选择市场');
    expect([...platformSelect().querySelectorAll('.ant-select-clear')]).toHaveLength(0);

    await user.type(nameInput(), 'Main store');
    await user.type(merchantInput(), 'A2MERCHANT');
    await choose(user, marketplaceSelect(), '美国 (US)');
    await user.click(within(dialog()!).getByRole('button', { name: /添\s*加/ }));

    expect(dialog()).toBeNull();
    expect(tableRows()).toEqual([['Main store', 'A2MERCHANT', 'AMAZON', 'ATVPDKIKX0DER', 'disconnected', '-', '同步删除']]);
    const row = document.querySelector('.ant-table-tbody tr.ant-table-row')!;
    expect(row.querySelectorAll('.ant-tag')[0]).toHaveClass('ant-tag-orange');
    expect(row.querySelectorAll('.ant-tag')[1]).toHaveClass('ant-tag-default');
    expect(row.getAttribute('data-row-key')).toMatch(/^\d+$/);
    await waitFor(() => expect(toasts()).toHaveLength(1));
    expect(toasts()[0].closest('.ant-message-notice-success')).not.toBeNull();
    // The global toast, outside the kit's app wrapper (and so outside the page theme).
    expect(toasts()[0].closest('.ant-app')).toBeNull();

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
    expect(document.querySelectorAll('.ant-table-tbody tr.ant-table-row')[1].querySelector('.ant-tag')).toHaveClass(
      'ant-tag-green',
    );
    await waitFor(() => expect(toasts()).toHaveLength(2));
  });

  it('shows each rule message on an untouched or emptied form and adds nothing', async () => {
    const user = renderPage();
    await openDialog(user);
    await user.click(within(dialog()!).getByRole('button', { name: /添\s*加/ }));
    // The platform starts filled in and cannot be cleared, so it never fails.
    await expectMessages(['请输入账号名称', '请输入商户ID', '请选择市场']);
    expect(dialog()).not.toBeNull();

    // Filled in and emptied again: the message comes back under that field alone.
    await user.type(nameInput(), 'x');
    await user.type(merchantInput(), 'y');
    await choose(user, marketplaceSelect(), '德国 (DE)');
    await user.clear(nameInput());
    await user.click(within(dialog()!).getByRole('button', { name: /添\s*加/ }));
    await expectMessages(['请输入账号名称']);

    expect(document.querySelector('.ant-table-placeholder')!.textContent).toBe(EMPTY_TEXT);
    expect(toasts()).toHaveLength(0);
  });

  it.each<[string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ['the cancel button', (user) => user.click(within(dialog()!).getByRole('button', { name: /取\s*消/ }))],
    ['the close button', (user) => user.click(within(dialog()!).getByRole('button', { name: 'Close' }))],
    [
      'the Escape key',
      async (user) => {
        await user.click(nameInput());
        pressEscape();
      },
    ],
    ['a click on the mask', (user) => user.click(document.querySelector('.ant-modal-wrap')!)],
  ])('keeps what was typed, and the messages, after closing with %s', async (_, close) => {
    const user = renderPage();
    await openDialog(user);
    await user.type(nameInput(), 'Draft');
    await choose(user, platformSelect(), 'Walmart');
    await choose(user, marketplaceSelect(), '英国 (UK)');
    await user.click(within(dialog()!).getByRole('button', { name: /添\s*加/ }));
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
    const pages = [...document.querySelectorAll('.ant-pagination-item')].map((p) => p.textContent);
    expect(pages).toEqual(['1', '2']);
    await user.click(screen.getByTitle('2'));
    expect(tableRows().map((r) => r[0])).toEqual(['Shop 11']);
    // Every row has its own key even when added within one millisecond.
    await user.click(screen.getByTitle('1'));
    const keys = [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map((r) => r.getAttribute('data-row-key'));
    expect(new Set(keys).size).toBe(10);
  }, 30_000);

  it('does nothing on the row buttons', async () => {
    const user = renderPage();
    await fillAndAdd(user, { name: 'Shop', merchantId: 'M', marketplace: '美国 (US)' });
    await waitFor(() => expect(toasts()).toHaveLength(1));
    const before = tableRows();
    const table = document.querySelector('.ant-table') as HTMLElement;
    await user.click(within(table).getByRole('button', { name: /同\s*步/ }));
    await user.click(within(table).getByRole('button', { name: /删\s*除/ }));
    expect(tableRows()).toEqual(before);
    expect(dialog()).toBeNull();
    expect(toasts()).toHaveLength(1);
  });

  it('starts empty again, with a fresh form, after leaving the route and coming back', async () => {
    window.history.replaceState(null, '', '/accounts');
    const user = userEvent.setup({ delay: null });
    render(
      <Providers>
        <App />
      </Providers>,
    );
    await fillAndAdd(user, { name: 'Shop', merchantId: 'M', marketplace: '美国 (US)' });
    await openDialog(user);
    await user.type(nameInput(), 'Draft');
    await user.click(within(dialog()!).getByRole('button', { name: /取\s*消/ }));
    expect(tableRows()).toHaveLength(1);

    await user.click(screen.getByRole('link', { name: '任务中心' }));
    await user.click(screen.getByRole('link', { name: '账号管理' }));
    expect(tableRows()).toEqual([]);
    expect(document.querySelector('.ant-table-placeholder')!.textContent).toBe(EMPTY_TEXT);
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
    const cells = [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map((tr) => {
      const [platform, status] = [...tr.querySelectorAll('.ant-tag')];
      return [platform.textContent, platform.className.match(/ant-tag-(\w+)/)![1], status.textContent,
        status.className.match(/ant-tag-(\w+)/)![1], tr.querySelectorAll('td')[5].textContent];
    });
    expect(cells).toEqual([
      ['AMAZON', 'orange', 'connected', 'success', '2026-12-12 10:00'],
      ['WALMART', 'blue', 'error', 'error', '-'],
      ['EBAY', 'green', 'disconnected', 'default', '-'],
    ]);
  });
});
