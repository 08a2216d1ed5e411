// Plug-in commands from the page: the plug-ins' own page scripts (alert,
// confirm, a link that opens a new window) and direct calls, all refused by
// the access check; the shell's channel-data fetch passes it.
(function () {
  function settle(promise) {
    return promise.then(
      function (value) { return { state: 'resolved', value: value === undefined ? '<undefined>' : value }; },
      function (error) { return { state: 'rejected', value: error }; });
  }
  // alert and the link handler drop the promise they get, so their refusal
  // surfaces as an unhandled rejection.
  var unhandled = [];
  window.addEventListener('unhandledrejection', function (event) {
    unhandled.push(String(event.reason));
    event.preventDefault();
  });
  function unhandledAfter(action) {
    var before = unhandled.length;
    action();
    return probe.waitFor(function () { return unhandled.length > before; })
      .then(function () { return unhandled.slice(before); });
  }
  function pause(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }

  window.addEventListener('load', async function () {
    var invoke = window.__TOVRIK__.invoke;

    var alertReturned = 'unset';
    var alerted = await unhandledAfter(function () { alertReturned = window.alert('hello from the page'); });
    await __probe.report({ name: 'alert', returned: alertReturned === undefined ? '<undefined>' : alertReturned,
      unhandled: alerted });

    var confirmAnswer = window.confirm('Proceed?');
    await __probe.report({ name: 'confirm', isPromise: confirmAnswer instanceof Promise,
      result: await settle(confirmAnswer) });

    var link = document.createElement('a');
    link.href = 'https://example.com/opened';
    link.target = '_blank';
    link.textContent = 'elsewhere';
    document.body.appendChild(link);
    var before = location.href;
    var clicked = await unhandledAfter(function () { link.click(); });
    await pause(500);
    await __probe.report({ name: 'link', unhandled: clicked, href: location.href, unchanged: location.href === before });

    var names = ['plugin:dialog|message', 'plugin:shell|open', 'plugin:window|start_dragging',
                 'plugin:window|internal_toggle_maximize', 'plugin:', 'plugin:fs', 'plugin:nope|x'];
    var direct = {};
    for (var i = 0; i < names.length; i++) direct[names[i]] = await settle(invoke(names[i], { path: 'x' }));
    await __probe.report({ name: 'direct', results: direct });

    await __probe.report({ name: 'channel', results: [
      await settle(invoke('plugin:tovrik-channel|get-data', { id: 5 })),
      await settle(invoke('plugin:tovrik-channel|get-data', {})),
    ] });

    // Host commands still pass without a check.
    await __probe.report({ name: 'host', greet: await settle(invoke('greet', { name: 'ACL' })),
      lookalike: await settle(invoke('PLUGIN:dialog|message', {})) });
  });
})();
