// The create-task dialog under the real keyboard and pointer: the test
// clicks where `target` reports and types; this side reports what followed.
probe.onLoad(async function () {
  var toasts = probe.toasts();
  probe.go('/tasks');
  await probe.target('create', await probe.waitFor(function () { return probe.byText('button', '创建任务'); }));
  var select = await probe.waitFor(function () { return document.querySelector('.ant-modal .ant-select-selector'); });
  // The dialog takes the focus once its zoom has ended, a moment after the
  // zoom stops moving: a click before that opens the list only for the
  // dialog's taking the focus to close it again.
  await probe.waitFor(function () {
    var focused = document.activeElement;
    return focused && focused.closest && focused.closest('.ant-modal-wrap');
  });
  await probe.target('type', select);
  // The list opens with its first entry marked; keys sent before that land
  // on a list that is not ready and are lost.
  var list = await probe.waitFor(function () {
    return document.querySelector('.ant-select-dropdown:not(.ant-select-dropdown-hidden) .ant-select-item-option-active');
  });
  await probe.still(list);
  await __probe.report({ name: 'list' });
  var chosen = await probe.waitFor(function () {
    var item = document.querySelector('.ant-modal .ant-select-selection-item');
    return item && item.textContent;
  }).catch(function () { return null; });
  var total = document.querySelector('.ant-modal .ant-input-number-input');
  await probe.target('total', total);
  // Typed past the maximum, then Tab: held at the bound once the box is left.
  await probe.waitFor(function () { return document.activeElement !== total && total.value !== '100'; })
    .catch(function () {});
  await __probe.report({ name: 'left', type: chosen, total: total.value, focus: document.activeElement.textContent });
  // Enter on the create button: the row comes, the dialog closes (once its
  // zoom has run), and whatever toast the create set off is drawn by then.
  var row = await probe.waitFor(function () { return document.querySelector('.ant-table-tbody tr[data-row-key]'); })
    .catch(function () { return null; });
  function dialogOpen() { return !!document.querySelector('.ant-modal-wrap:not([style*="display: none"]) .ant-modal'); }
  await probe.waitFor(function () { return !dialogOpen(); }).catch(function () {});
  await probe.settled();
  await __probe.report({
    name: 'created',
    cells: row ? Array.prototype.map.call(row.querySelectorAll('td'), function (td) { return td.textContent.trim(); }) : [],
    dialogOpen: dialogOpen(),
    toasts: toasts,
  });
});
