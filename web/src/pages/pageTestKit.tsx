// Helpers shared by the tests of the pages with a table and a dialog form.
import type { ReactNode } from 'react';
import { fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { ConfigProvider } from 'antd';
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

/**
 * Toasts of the global message facility render in a root of their own; without
 * motion there, a destroyed toast leaves the document at once.
 */
export function toastsWithoutMotion() {
  ConfigProvider.config({
    holderRender: (children) => <ConfigProvider theme={{ token: { motion: false } }}>{children}</ConfigProvider>,
  });
}

/** The open dialog, or null when none is shown. */
export const dialog = () => screen.queryByRole('dialog');

export const dialogButton = (name: RegExp) => within(dialog()!).getByRole('button', { name });

/** The text shown by a select: its choice, or "placeholder:" and its placeholder. */
export function shownSelection(select: Element) {
  const item = select.querySelector('.ant-select-selection-item');
  if (item) return item.textContent;
  return `placeholder:${select.querySelector('.ant-select-selection-placeholder')?.textContent}`;
}

/** The n-th select of the open dialog. */
export const dialogSelect = (n: number) => within(dialog()!).getAllByRole('combobox')[n].closest('.ant-select')!;

/** Opens a select's list with the mouse and picks the option of that label. */
export async function choose(user: User, select: Element, label: string) {
  await user.click(within(select as HTMLElement).getByRole('combobox'));
  const option = [
    ...document.querySelectorAll('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option'),
  ].find((o) => o.getAttribute('title') === label);
  if (!option) throw new Error(`no open option ${label}`);
  await user.click(option);
}

/** The cell texts of the table rows on the current page. */
export function tableRows() {
  return [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map((row) =>
    [...row.querySelectorAll('td')].map((td) => td.textContent),
  );
}

export function rowKeys() {
  return [...document.querySelectorAll('.ant-table-tbody tr.ant-table-row')].map((r) => r.getAttribute('data-row-key'));
}

export const emptyText = () => document.querySelector('.ant-table-placeholder')?.textContent ?? null;

export const pagerItems = () => [...document.querySelectorAll('.ant-pagination-item')].map((p) => p.textContent);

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
