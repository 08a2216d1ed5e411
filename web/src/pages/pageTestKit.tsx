// Helpers shared by the page tests (and the app frame's): rendering, and
// driving the pages with a table and a dialog form.
import type { ComponentType, ReactElement, ReactNode } from 'react';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConfigProvider } from 'antd';
import { App } from '../App';
import { AppProviders } from '../AppProviders';

export type User = ReturnType<typeof userEvent.setup>;

export function setupUser(): User {
  return userEvent.setup({ delay: null });
}

/** The app's providers with the kit's motion off, so a closed dialog is gone at once. */
export function Providers({ children }: { children: ReactNode }) {
  return (
    <AppProviders>
      <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>
    </AppProviders>
  );
}

/** Renders inside the motion-free providers; returns a user to drive it. */
export function renderWithUser(ui: ReactElement): User {
  const user = setupUser();
  render(ui, { wrapper: Providers });
  return user;
}

/** Renders the whole app at that route (the real providers unless told otherwise), and lets it settle. */
export async function renderAppAt(path: string, wrapper: ComponentType<{ children: ReactNode }> = AppProviders) {
  window.history.replaceState(null, '', path);
  render(<App />, { wrapper });
  // Let the kit's layout effects (menu measuring, motion) settle.
  await act(async () => {});
}

/**
 * Toasts of the global message facility render in a root of their own; without
 * motion there, a destroyed toast leaves the document at once.
 */
export function toastsWithoutMotion() {
  ConfigProvider.config({
    holderRender: (children) => <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>,
  });
}

/** Whether a toast of that text is on screen and not on its way out. */
export function toastShown(text: string) {
  return [...document.querySelectorAll('.ant-message-notice-wrapper')].some(
    (notice) => !/-leave/.test(notice.className) && notice.textContent === text,
  );
}

/**
 * Under fake timers: moves the clock on until the toast of that text shows,
 * then until it goes, letting the page render between steps; returns how
 * long it was shown, in milliseconds (to the step of 10 ms).
 */
export async function toastLifetime(text: string) {
  const step = async () => {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
  };
  for (let waited = 0; !toastShown(text); waited += 10) {
    if (waited > 5000) throw new Error(`no toast ${text}`);
    await step();
  }
  let shown = 0;
  for (; toastShown(text) && shown <= 30_000; shown += 10) await step();
  return shown;
}

/** The open dialog, or null when none is shown. */
export const dialog = () => screen.queryByRole('dialog');

export const dialogButton = (name: RegExp) => within(dialog()!).getByRole('button', { name });

/** Clicks the page's button of that name and sees the dialog open. */
export async function openDialogWith(user: User, opener: RegExp) {
  await user.click(screen.getByRole('button', { name: opener }));
  expect(dialog()).not.toBeNull();
}

/** The form item of that label. */
export const formItem = (label: string) =>
  screen.getByText(label, { selector: 'label' }).closest('.ant-form-item') as HTMLElement;

/** The text shown by a select: its choice, or "placeholder:" and its placeholder. */
export function shownSelection(select: Element) {
  const item = select.querySelector('.ant-select-selection-item');
  if (item) return item.textContent;
  return `placeholder:${select.querySelector('.ant-select-selection-placeholder')?.textContent}`;
}

/** The n-th select of the open dialog. */
export const dialogSelect = (n: number) => within(dialog()!).getAllByRole('combobox')[n].closest('.ant-select')!;

/** The options of the select lists now open. */
export const openOptions = () => [
  ...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option'),
];

/** Opens a select's list with the mouse and picks the option of that label. */
export async function choose(user: User, select: Element, label: string) {
  await user.click(within(select as HTMLElement).getByRole('combobox'));
  const option = openOptions().find((o) => o.getAttribute('title') === label);
  if (!option) throw new Error(`no open option ${label}`);
  await user.click(option);
}

/** The table rows on the current page. */
export const rowElements = () => [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')];

/** The cell texts of the table rows on the current page. */
export function tableRows() {
  return rowElements().map((row) => [...row.querySelectorAll('td')].map((td) => td.textContent));
}

export function rowKeys() {
  return rowElements().map((r) => r.getAttribute('data-row-key'));
}

export const emptyText = () => document.querySelector('.ant-table-placeholder')?.textContent ?? null;

export const pagerItems = () => [...document.querySelectorAll('.ant-pagination-item')].map((p) => p.textContent);

/**
 * The first view of a page with a table: the title with its primary add
 * button in a header row, the table's column titles and empty text in a card
 * without a head, no pager and no dialog.
 */
export function expectFirstTableView(view: { title: string; action: RegExp; columns: string[]; emptyText: string }) {
  const title = screen.getByRole('heading', { level: 3, name: view.title });
  const add = screen.getByRole('button', { name: view.action });
  expect(add).toHaveClass('ant-btn-primary');
  expect(add.querySelector('.anticon')).toHaveAttribute('aria-label', 'plus');
  const header = title.parentElement!;
  expect(header).toContainElement(add);
  expect(header).toHaveStyle({ display: 'flex', justifyContent: 'space-between', marginBottom: '16px' });

  const headers = [...document.querySelectorAll('.ant-card .ant-table-thead th')].map((th) => th.textContent);
  expect(headers).toEqual(view.columns);
  expect(document.querySelector('.ant-card-head')).toBeNull();
  expect(emptyText()).toBe(view.emptyText);
  expect(pagerItems()).toEqual([]);
  expect(dialog()).toBeNull();
}

/** The open dialog's title, and a vertical form of those labels with its own buttons instead of a footer. */
export function expectDialogForm(title: string, labels: string[]) {
  const form = dialog()!.querySelector('form')!;
  expect(form).toHaveClass('ant-form-vertical');
  expect([...form.querySelectorAll('label')].map((l) => l.textContent)).toEqual(labels);
  expect(dialog()!.querySelector('.ant-modal-title')).toHaveTextContent(title);
  expect(dialog()!.querySelector('.ant-modal-footer')).toBeNull();
}

export function visibleMessages() {
  return [...document.querySelectorAll('.ant-form-item-explain-error')].map((e) => e.textContent);
}

/** Validation runs asynchronously: waits for the shown messages to settle. */
export async function expectMessages(expected: string[]) {
  await waitFor(() => expect(visibleMessages()).toEqual(expected));
}

/** user-event leaves keyCode at 0 and the dialog reads keyCode, so Escape is sent by hand. */
export function pressEscape() {
  fireEvent.keyDown(document.activeElement!, { key: 'Escape', code: 'Escape', keyCode: 27 });
}

/** The ways of closing a dialog without submitting it, for tables of cases. */
export const closeDialogBy: [string, (user: User) => Promise<void>][] = [
  ['the cancel button', (user) => user.click(dialogButton(/取\s*消/))],
  ['the close button', (user) => user.click(dialogButton(/^Close$/))],
  [
    'the Escape key',
    async (user) => {
      // Focus inside the dialog, as after the user clicked in it.
      await user.click(dialog()!.querySelector('.ant-modal-title')!);
      pressEscape();
    },
  ],
  ['a click on the mask', (user) => user.click(document.querySelector('.ant-modal-wrap:not([style*="display: none"])')!)],
];
