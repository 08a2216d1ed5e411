// Every select of the pages offers its fixed choices in order, and each
// choice puts its own value into the form. The value is read back through
// the kit's form provider, so the test sees what the form holds, type and all,
// not only the label the user reads.
import type { ComponentType } from 'react';
import { within } from '@testing-library/react';
import { Form } from 'antd';
import { AccountsPage } from './AccountsPage';
import { SettingsPage } from './SettingsPage';
import { TasksPage } from './TasksPage';
import { choose, formItem, openDialogWith, openOptions, renderWithUser } from './pageTestKit';

// Driving the kit's selects in jsdom is slow, the more so while the other
// test files run beside these: a per-test budget well above the default.
vi.setConfig({ testTimeout: 60_000 });

type Choices = [label: string, value: string | number][];

const MARKETPLACES: Choices = [
  ['美国 (US)', 'ATVPDKIKX0DER'],
  ['英国 (UK)', 'A1F83G8C2ARO7P'],
  ['德国 (DE)', 'A1PA6795UKMFR9'],
  ['日本 (JP)', 'A1VC38T7YXB528'],
];

const PLATFORMS: Choices = [
  ['Amazon', 'amazon'],
  ['Walmart', 'walmart'],
  ['eBay', 'ebay'],
];

const TASK_TYPES: Choices = [
  ['ASIN 详情采集', 'asin_detail'],
  ['评论采集', 'review'],
  ['卖家信息采集', 'seller'],
  ['关键词排名', 'keyword'],
];

// Minutes, as numbers.
const SYNC_INTERVALS: Choices = [
  ['5 分钟', 5],
  ['15 分钟', 15],
  ['30 分钟', 30],
  ['1 小时', 60],
];

const PROXY_MODES: Choices = [
  ['无代理', 'none'],
  ['ProxyManager', 'proxymanager'],
  ['BrightData', 'brightdata'],
  ['自定义代理', 'custom'],
];

describe.each<[string, ComponentType, RegExp | null, [label: string, field: string, choices: Choices][]]>([
  // page, its button that opens the form (none: the form is on the page), selects
  [
    'AccountsPage',
    AccountsPage,
    /添加账号/,
    [
      ['平台', 'platform', PLATFORMS],
      ['市场', 'marketplace', MARKETPLACES],
    ],
  ],
  ['TasksPage', TasksPage, /创建任务/, [['任务类型', 'type', TASK_TYPES]]],
  [
    'SettingsPage',
    SettingsPage,
    null,
    [
      ['同步间隔（分钟）', 'syncInterval', SYNC_INTERVALS],
      ['代理模式', 'proxyMode', PROXY_MODES],
    ],
  ],
])('%s', (_, Page, opener, selects) => {
  it.each(selects)('offers every choice of "%s" in order, each with its value for %s', async (label, field, choices) => {
    const held = new Map<string, unknown>();
    const user = renderWithUser(
      <Form.Provider
        onFormChange={(_name, { changedFields }) => {
          for (const changed of changedFields) held.set([changed.name].flat().join('.'), changed.value);
        }}
      >
        <Page />
      </Form.Provider>,
    );
    if (opener) await openDialogWith(user, opener);
    const select = formItem(label).querySelector('.ant-select')!;

    await user.click(within(select as HTMLElement).getByRole('combobox'));
    const labels = openOptions().map((option) => option.getAttribute('title')!);
    // Start from the second choice, so that going through them in order
    // changes the value at every step, whichever the form started with.
    await user.click(openOptions()[1]);
    const offered: Choices = [];
    for (const shown of labels) {
      held.delete(field);
      await choose(user, select, shown);
      offered.push([shown, held.get(field) as string | number]);
    }
    expect(offered).toEqual(choices);
  });
});
