// The settings form under the real keyboard and pointer: the test clicks
// where `target` reports and types; this side reports what followed.
probe.onLoad(async function () {
  var toasts = probe.toasts();
  probe.go('/settings');
  var port = await probe.waitFor(function () { return document.querySelector('#proxyPort'); });
  var api = document.querySelector('#apiUrl');
  var save = probe.byText('button', '保存设置');
  // The browser's own form check fires "invalid" when it refuses a submit.
  var refused = 0, submitted = 0;
  document.addEventListener('invalid', function () { refused++; }, true);
  document.addEventListener('submit', function () { submitted++; }, true);
  // A save spins the button for half a second, then shows its toast. Each
  // spin is counted as it starts: polling could miss one on a busy machine.
  var spins = 0;
  function spinning() { return save.classList.contains('ant-btn-loading'); }
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      if (!(change.oldValue || '').includes('ant-btn-loading') && spinning()) spins++;
    });
  }).observe(save, { attributes: true, attributeFilter: ['class'], attributeOldValue: true });
  // What the next save did: waits for its toast, however long the typing
  // before it takes.
  async function saved() {
    var before = { toasts: toasts.length, spins: spins };
    await probe.waitFor(function () { return !spinning() && toasts.length > before.toasts; }).catch(function () {});
    await probe.settled();
    return { spun: spins > before.spins, toasts: toasts.slice(before.toasts), refused: refused };
  }

  // Letters in the port's number box, then Enter there.
  await probe.target('port', port);
  var byEnter = await saved();
  byEnter.name = 'port';
  byEnter.badInput = port.validity.badInput;
  await __probe.report(byEnter);

  // The address emptied, then Enter: the form's own rule, and no save.
  var before = { toasts: toasts.length, spins: spins, tries: submitted + refused };
  await probe.target('api', api);
  await probe.waitFor(function () { return submitted + refused > before.tries; });
  await probe.waitFor(function () { return probe.text('.ant-form-item-explain-error').length; });
  await probe.settled();
  await __probe.report({ name: 'empty', errors: probe.text('.ant-form-item-explain-error'), spun: spins > before.spins,
    toasts: toasts.slice(before.toasts) });

  // An address typed in again, then Enter in that field.
  var again = await saved();
  again.name = 'retyped';
  again.api = api.value;
  await __probe.report(again);
});
