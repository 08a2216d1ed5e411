// The accounts table at the window's smallest size, with an ordinary account
// and one whose name is 5,000 letters without a break.
probe.onLoad(async function () {
  await probe.waitFor(function () { return innerWidth === 900 && innerHeight === 560; });
  probe.go('/accounts');
  async function add(name) {
    (await probe.waitFor(function () { return probe.byText('button', '添加账号'); })).click();
    // Filled in once the dialog has opened, as a person would: closed while
    // it still zooms in, the kit may leave its empty overlay over the page.
    await probe.still(await probe.waitFor(function () { return document.querySelector('.ant-modal'); }));
    probe.type(await probe.waitFor(function () { return document.querySelector('input[placeholder="请输入账号名称"]'); }), name);
    probe.type(document.querySelector('input[placeholder="请输入商户ID"]'), 'M-' + name.length);
    var selects = document.querySelectorAll('.ant-modal .ant-select-selector');
    selects[selects.length - 1].dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    (await probe.waitFor(function () {
      return document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option[title="美国 (US)"]');
    })).click();
    var rows = document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length;
    probe.byText('button', '添加').click();
    await probe.waitFor(function () { return document.querySelectorAll('.ant-table-tbody tr[data-row-key]').length > rows; });
    // The dialog closes with a motion; it covers the page until it is gone.
    await probe.waitFor(function () {
      var wrap = document.querySelector('.ant-modal-wrap');
      return !wrap || getComputedStyle(wrap).display === 'none';
    });
  }
  await add('Shop One');
  await add(new Array(5001).join('N'));

  var content = document.querySelector('.app-content');
  var card = document.querySelector('.app-content .ant-card').getBoundingClientRect();
  function lines(element) {
    var range = document.createRange();
    range.selectNodeContents(element);
    var tops = {};
    Array.prototype.forEach.call(range.getClientRects(), function (r) { tops[Math.round(r.top)] = true; });
    return Object.keys(tops).length;
  }
  var headers = document.querySelectorAll('.ant-table-thead th');
  // The long name's row is the last; its delete button brought into view as
  // a user would scroll to it.
  var rows = document.querySelectorAll('.ant-table-tbody tr[data-row-key]');
  var remove = rows[rows.length - 1].querySelector('.ant-btn-dangerous');
  remove.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  await probe.still(remove);
  var r = remove.getBoundingClientRect();
  var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  card = document.querySelector('.app-content .ant-card').getBoundingClientRect();
  await __probe.report({
    name: 'narrow',
    view: [innerWidth, innerHeight],
    contentWidths: [content.clientWidth, content.scrollWidth],
    cardRight: Math.round(card.right),
    contentRight: Math.round(content.getBoundingClientRect().right),
    headers: Array.prototype.map.call(headers, function (th) { return th.textContent.trim(); }),
    headerLines: Array.prototype.map.call(headers, lines),
    deleteText: remove.textContent.trim(),
    deleteInCard: r.left >= card.left && r.right <= card.right,
    deleteHit: !!hit && remove.contains(hit),
  });
});
