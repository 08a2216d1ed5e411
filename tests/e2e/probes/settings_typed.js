// The settings form under the real keyboard and pointer: the test clicks
// where `target` reports and types; this side reports what followed.
probe.onLoad(async function () {
  probe.go('/settings');
  var port = await probe.waitFor(function () { return document.querySelector('#proxyPort'); });
  var api = document.querySelector('#apiUrl');
  var save = probe.byText('button', '保存设置');
  // The browser's own form check fires "invalid" when it refuses a submit.
  var refused = 0;
  document.addEventListener('invalid', function () { refused++; }, true);
  var toasts = [];
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      change.addedNodes.forEach(function (node) {
        if (node.querySelectorAll) {
          node.querySelectorAll('.ant-message-notice-content').forEach(function (n) { toasts.push(n.textContent.trim()); });
        }
      });
    });
  }).observe(document.body, { childList: true, subtree: true });
  function spinning() { return save.classList.contains('ant-btn-loading'); }
  function seen(find, ms) {
    return probe.waitFor(find, ms).then(function () { return true; }, function () { return false; });
  }
  // A save spins at once, for 500 ms, then shows its toast.
  async function saved() {
    var before = toasts.length;
    var spun = await seen(spinning, 5000);
    await seen(function () { return !spinning() && toasts.length > before; }, 3000);
    return { spun: spun, toasts: toasts.slice(before), refused: refused };
  }

  // Letters in the port's number box, then Enter there.
  await probe.target('port', port);
  var byEnter = await saved();
  byEnter.name = 'port';
  byEnter.badInput = port.validity.badInput;
  await __probe.report(byEnter);

  // The address emptied, then Enter: the form's own rule, and no save.
  await probe.target('api', api);
  await probe.waitFor(function () { return probe.text('.ant-form-item-explain-error').length; });
  var before = toasts.length;
  var spun = await seen(spinning, 1000);
  await __probe.report({ name: 'empty', errors: probe.text('.ant-form-item-explain-error'), spun: spun,
    toasts: toasts.slice(before) });

  // An address typed in again, then Enter in that field.
  var again = await saved();
  again.name = 'retyped';
  again.api = api.value;
  await __probe.report(again);
});
