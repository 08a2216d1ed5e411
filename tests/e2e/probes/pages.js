// A user's way through two work pages: add an account, then run a session.
probe.onLoad(async function () {
  function button(text) {
    return probe.waitFor(function () { return probe.byText('button', text); });
  }
  probe.go('/accounts');
  (await button('添加账号')).click();
  var name = await probe.waitFor(function () { return document.querySelector('input[placeholder="请输入账号名称"]'); });
  probe.type(name, 'Shop One');
  probe.type(document.querySelector('input[placeholder="请输入商户ID"]'), 'M-1');
  var selects = document.querySelectorAll('.ant-modal .ant-select-selector');
  selects[selects.length - 1].dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
  (await probe.waitFor(function () { return document.querySelector('.ant-select-item-option[title="美国 (US)"]'); })).click();
  (await button('添加')).click();
  var row = await probe.waitFor(function () { return document.querySelector('.ant-table-tbody tr[data-row-key]'); });
  var toast = await probe.waitFor(function () { return document.querySelector('.ant-message-notice'); });
  await __probe.report({
    name: 'account',
    cells: Array.prototype.map.call(row.querySelectorAll('td'), function (td) { return td.textContent.trim(); }),
    toast: toast.textContent.trim(),
    previousPage: (document.querySelector('.ant-pagination-prev') || {}).title,
  });

  probe.go('/browser');
  probe.type(await probe.waitFor(function () { return document.querySelector('input[placeholder="输入 URL"]'); }),
    'https://example.test/');
  (await button('新建会话')).click();
  (await button('启动')).click();
  await button('停止');
  var running = probe.text('.ant-list-item')[0];
  (await button('停止')).click();
  await button('启动');
  await __probe.report({ name: 'session', running: running, stopped: probe.text('.ant-list-item')[0] });
});
