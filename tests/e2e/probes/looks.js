// Reads how the frame and the five pages look in the real web view: computed
// colours, sizes and gaps of real widgets, which icon each shows and which
// kind each button is, after the actions a user takes (an account added, a
// task created, sessions started and stopped, settings saved). Every value
// goes under a name into one report; the test holds the expected table.
//
// Reports "wide" at the window's first size, then waits for the test to
// narrow the view to 900 pixels and reports "narrow", with the panel
// collapsed at the end.
probe.onLoad(async function () {
  var looks = {};
  // One measurement; a missing element costs only its own entry.
  function look(name, read) {
    try {
      looks[name] = read();
    } catch (e) {
      looks[name] = 'not measured: ' + e;
    }
  }
  function $(selector, root) {
    var found = (root || document).querySelector(selector);
    if (!found) throw new Error('no ' + selector);
    return found;
  }
  function style(element) { return getComputedStyle(element); }
  function box(element) { return element.getBoundingClientRect(); }
  // The distance from the lower edge of one box to the upper edge of the next.
  function gapBelow(upper, lower) { return Math.round(box(lower).top - box(upper).bottom); }
  function iconOf(element) {
    var icon = element.querySelector('.anticon');
    return icon ? icon.getAttribute('aria-label') : null;
  }
  // A button as the kit draws it: its colour and variant classes (primary
  // solid, link link, dangerous link, default outlined), its size class, its
  // icon and the colour of its border as painted.
  function button(element) {
    function part(prefix) {
      var found = Array.prototype.find.call(element.classList, function (c) { return c.indexOf(prefix) === 0; });
      return found ? found.slice(prefix.length) : null;
    }
    return {
      kind: part('ant-btn-color-') + ' ' + part('ant-btn-variant-'),
      small: element.classList.contains('ant-btn-sm'),
      icon: iconOf(element),
      border: style(element).borderTopColor,
    };
  }
  function buttonNamed(text, root) {
    var found = Array.prototype.find.call((root || document).querySelectorAll('button'), function (b) {
      return b.textContent.replace(/\s+/g, '') === text;
    });
    if (!found) throw new Error('no button ' + text);
    return found;
  }
  function waitButton(text, root) {
    return probe.waitFor(function () { return buttonNamed(text, root); }, 60000);
  }
  function cardTitled(title) {
    var head = probe.byText('.app-content .ant-card-head-title', title);
    if (!head) throw new Error('no card ' + title);
    return head.closest('.ant-card');
  }
  // The toast of that text as the kit draws it: its kind and icon.
  function toast(text) {
    return probe.waitFor(function () {
      var notice = probe.byText('.ant-message-notice', text);
      if (!notice) return null;
      var content = $('.ant-message-custom-content', notice);
      var kind = Array.prototype.find.call(content.classList, function (c) {
        return /^ant-message-(success|info|warning|error|loading)$/.test(c);
      });
      return {
        kind: kind ? kind.slice('ant-message-'.length) : null,
        icon: iconOf(content),
        iconColour: style($('.anticon', content)).color,
      };
    }, 60000);
  }
  // The side panel at rest: its class and the logo tell the same state, and
  // its box keeps still (it folds with a motion).
  async function settled() {
    await probe.waitFor(function () {
      return sider.classList.contains('ant-layout-sider-collapsed') === (probe.text('.app-logo')[0] === 'P');
    }, 60000);
    await probe.still(sider);
  }
  async function visit(path, ready) {
    $('.app-sider a[href="' + path + '"]').click();
    var element = await probe.waitFor(ready, 60000);
    await probe.still(element);
    return element;
  }
  // Waits until the dialog is fully open, or fully gone.
  async function dialogOpen() {
    var modal = await probe.waitFor(function () { return document.querySelector('.ant-modal-wrap:not([style*="display: none"]) .ant-modal'); }, 60000);
    await probe.still(modal);
    return modal;
  }
  async function dialogClosed() {
    await probe.waitFor(function () {
      var wrap = document.querySelector('.ant-modal-wrap');
      return !wrap || style(wrap).display === 'none';
    }, 60000);
  }
  async function choose(select, title) {
    $('.ant-select-selector', select).dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    (await probe.waitFor(function () {
      return document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title="' + title + '"]');
    }, 60000)).click();
  }

  // ---- The frame and the dashboard, once the host has answered.
  var system = await probe.waitFor(function () {
    return Array.prototype.find.call(document.querySelectorAll('.app-content .ant-typography'), function (t) {
      return t.textContent.indexOf('系统: ') === 0;
    });
  }, 60000);
  var sider = $('.app-sider');
  await probe.still(sider);
  var trigger = $('.ant-layout-sider-trigger', sider);
  look('panel width', function () { return Math.round(box(sider).width); });
  look('panel background', function () { return style(sider).backgroundColor; });
  look('trigger background', function () { return style(trigger).backgroundColor; });
  look('trigger arrow colour', function () { return style(trigger).color; });
  look('trigger width', function () { return Math.round(box(trigger).width); });
  look('trigger icon', function () { return iconOf(trigger); });
  look('menu background', function () { return style($('.ant-menu', sider)).backgroundColor; });
  look('selected item background', function () { return style($('.ant-menu-item-selected', sider)).backgroundColor; });
  look('selected item colour', function () { return style($('.ant-menu-item-selected', sider)).color; });
  look('menu icons', function () {
    return Array.prototype.map.call(sider.querySelectorAll('.ant-menu-item'), iconOf);
  });
  look('logo height', function () { return Math.round(box($('.app-logo')).height); });
  look('logo colour', function () { return style($('.app-logo')).color; });
  look('content padding', function () { return style($('.app-content')).padding; });
  look('content background', function () { return style($('.app-content')).backgroundColor; });
  look('text colour', function () { return style($('.ant-app')).color; });

  var greetingCard = system.closest('.ant-card');
  var statCards = Array.prototype.map.call(document.querySelectorAll('.app-content .ant-statistic'), function (s) {
    return s.closest('.ant-card');
  });
  var quickCard = cardTitled('快速操作');
  look('card background', function () { return style(greetingCard).backgroundColor; });
  look('system line margin', function () { return style(system).marginLeft; });
  look('greeting card to statistics', function () { return gapBelow(greetingCard, statCards[0]); });
  look('statistic icons', function () { return statCards.map(iconOf); });
  look('statistic icons spinning', function () {
    return statCards.map(function (c) { return !!c.querySelector('.anticon-spin'); });
  });
  look('statistic colours', function () {
    return statCards.map(function (c) { return style($('.ant-statistic-content', c)).color; });
  });
  look('statistics per line', function () {
    var top = box(statCards[0]).top;
    return statCards.filter(function (c) { return box(c).top === top; }).length;
  });
  look('statistics column gap', function () { return Math.round(box(statCards[1]).left - box(statCards[0]).right); });
  look('statistics to quick actions', function () { return gapBelow(statCards[3], quickCard); });
  var cells = Array.prototype.slice.call(quickCard.querySelectorAll('.platform-quick-actions > div'));
  look('quick action icons', function () { return cells.map(iconOf); });
  look('quick action icons spinning', function () {
    return cells.map(function (c) { return !!c.querySelector('.anticon-spin'); });
  });
  look('quick action icon sizes', function () {
    return cells.map(function (c) { return style($('.anticon', c)).fontSize; });
  });
  look('quick action icon colours', function () {
    return cells.map(function (c) { return style($('.anticon', c)).color; });
  });
  look('quick action text margin', function () { return style($('.anticon + div', cells[0])).marginTop; });
  look('quick action gap', function () { return style($('.platform-quick-actions')).gap; });

  // ---- Accounts: one added through the dialog.
  var addAccount = await visit('/accounts', function () { return buttonNamed('添加账号'); });
  look('accounts header margin', function () { return style(addAccount.parentElement).marginBottom; });
  look('add account button', function () { return button(addAccount); });
  look('primary colour', function () { return style(addAccount).backgroundColor; });
  look('button corners', function () { return style(addAccount).borderTopLeftRadius; });
  addAccount.click();
  var modal = await dialogOpen();
  probe.type($('input[placeholder="请输入账号名称"]', modal), 'Shop One');
  probe.type($('input[placeholder="请输入商户ID"]', modal), 'M-1');
  var selects = modal.querySelectorAll('.ant-select');
  await choose(selects[selects.length - 1], '美国 (US)');
  buttonNamed('添加', modal).click();
  looks['account toast'] = await toast('账号添加成功');
  await dialogClosed();
  var row = await probe.waitFor(function () { return document.querySelector('.ant-table-tbody tr[data-row-key]'); }, 60000);
  look('sync button', function () { return button(buttonNamed('同步', row)); });
  look('delete button', function () { return button(buttonNamed('删除', row)); });
  look('link colour', function () { return style(buttonNamed('同步', row)).color; });
  look('error colour', function () { return style(buttonNamed('删除', row)).color; });

  // ---- Tasks: one created through the dialog.
  var createTask = await visit('/tasks', function () { return buttonNamed('创建任务'); });
  look('tasks header margin', function () { return style(createTask.parentElement).marginBottom; });
  look('create task button', function () { return button(createTask); });
  createTask.click();
  modal = await dialogOpen();
  look('quantity box share of its field', function () {
    var number = $('.ant-input-number', modal);
    return Math.round((100 * number.offsetWidth) / number.parentElement.offsetWidth) / 100;
  });
  await choose($('.ant-select', modal), '评论采集');
  buttonNamed('创建', modal).click();
  await dialogClosed();
  row = await probe.waitFor(function () { return document.querySelector('.ant-table-tbody tr[data-row-key]'); }, 60000);
  look('start task button', function () { return button(buttonNamed('开始', row)); });

  // ---- Browser sessions: Browser 1 started and stopped, Browser 2 running.
  var newSession = await visit('/browser', function () { return buttonNamed('新建会话'); });
  look('browser header margin', function () { return style(newSession.parentElement).marginBottom; });
  look('new session button', function () { return button(newSession); });
  var quick = cardTitled('快速启动');
  look('quick launch share of its card', function () {
    var body = $('.ant-card-body', quick), s = style(body);
    var inner = body.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    return Math.round((100 * $('.ant-space-compact', quick).offsetWidth) / inner) / 100;
  });
  look('quick launch prefix icon', function () { return iconOf($('.ant-input-prefix', quick)); });
  look('open button', function () { return button(buttonNamed('打开', quick)); });
  look('input corners', function () { return style($('.ant-input-affix-wrapper', quick)).borderTopLeftRadius; });
  look('input border', function () { return style($('.ant-input-affix-wrapper', quick)).borderTopColor; });
  newSession.click();
  await waitButton('启动');
  newSession.click();
  var items = await probe.waitFor(function () {
    var found = document.querySelectorAll('.ant-list-item');
    return found.length === 2 && found;
  }, 60000);
  buttonNamed('启动', items[0]).click();
  (await waitButton('停止', items[0])).click();
  await waitButton('启动', items[0]);
  buttonNamed('启动', items[1]).click();
  await waitButton('停止', items[1]);
  await probe.still(items[1]);
  var sessions = cardTitled('浏览器会话');
  var notes = cardTitled('Playwright 集成说明');
  look('browser card gaps', function () { return [gapBelow(quick, sessions), gapBelow(sessions, notes)]; });
  look('session icon size', function () { return style($('.ant-list-item-meta-avatar .anticon', items[0])).fontSize; });
  look('session icon', function () { return iconOf($('.ant-list-item-meta-avatar', items[0])); });
  look('start session button', function () { return button(buttonNamed('启动', items[0])); });
  look('stop session button', function () { return button(buttonNamed('停止', items[1])); });
  look('stopped tag colour', function () { return style($('.ant-tag', items[0])).color; });
  look('running tag colour', function () { return style($('.ant-tag', items[1])).color; });

  // ---- Settings: the address emptied, then saved.
  var save = await visit('/settings', function () { return buttonNamed('保存设置'); });
  look('save button', function () { return button(save); });
  look('settings card gaps', function () {
    var cards = document.querySelectorAll('.app-content .ant-card');
    return [gapBelow(cards[0], cards[1]), gapBelow(cards[1], cards[2]), gapBelow(cards[2], cards[3])];
  });
  var api = $('input[placeholder="http://localhost:3000"]');
  probe.type(api, '');
  save.click();
  var explain = await probe.waitFor(function () { return probe.byText('.ant-form-item-explain-error', '请输入 API 地址'); }, 60000);
  look('rule message colour', function () { return style(explain).color; });
  probe.type(api, 'http://localhost:3000');
  save.click();
  looks['settings toast'] = await toast('设置已保存');

  await visit('/', function () { return document.querySelector('.platform-quick-actions'); });
  await __probe.report({ name: 'wide', view: [innerWidth, innerHeight], looks: looks });

  // ---- 900 pixels wide: the panel stays; the statistics wrap.
  await probe.waitFor(function () { return innerWidth === 900; }, 60000);
  // A frame for the resize to reach the kit's media listeners; then the
  // panel's own state (its class) agrees with the frame's (the logo), and
  // the panel keeps still.
  await new Promise(function (resolve) { requestAnimationFrame(function () { requestAnimationFrame(resolve); }); });
  await settled();
  looks = {};
  statCards = Array.prototype.map.call(document.querySelectorAll('.app-content .ant-statistic'), function (s) {
    return s.closest('.ant-card');
  });
  look('panel width', function () { return Math.round(box(sider).width); });
  look('statistics per line', function () {
    var top = box(statCards[0]).top;
    return statCards.filter(function (c) { return box(c).top === top; }).length;
  });
  look('statistics line gap', function () { return gapBelow(statCards[0], statCards[2]); });
  look('statistics column gap', function () { return Math.round(box(statCards[1]).left - box(statCards[0]).right); });

  trigger.click();
  // Folded: the frame's state first (the logo), the kit's panel an effect later.
  await probe.waitFor(function () { return sider.classList.contains('ant-layout-sider-collapsed'); }, 20000)
    .catch(function () {});
  await settled();
  look('collapsed panel width', function () { return Math.round(box(sider).width); });
  look('collapsed trigger width', function () { return Math.round(box(trigger).width); });
  look('collapsed trigger icon', function () { return iconOf(trigger); });
  await __probe.report({ name: 'narrow', view: [innerWidth, innerHeight], looks: looks });
});
