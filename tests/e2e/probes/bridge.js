// Calls over the bridge that the shell must answer, reject or drop.
(function () {
  function settle(promise) {
    return promise.then(
      function (value) { return { state: 'resolved', value: value === undefined ? '<undefined>' : value }; },
      function (error) { return { state: 'rejected', value: error }; });
  }
  function within(promise, ms) {
    return Promise.race([settle(promise), new Promise(function (r) { setTimeout(function () { r({ state: 'pending' }); }, ms); })]);
  }
  function post(text) { return window.webkit.messageHandlers.tovrik.postMessage(text); }

  window.addEventListener('load', async function () {
    var invoke = window.__TOVRIK__.invoke;
    await __probe.report({ name: 'page', href: location.href, origin: location.origin,
      root: !!document.getElementById('root'), bridgeType: typeof invoke });
    await __probe.report({ name: 'unknown', result: await settle(invoke('no_such_command', {})) });
    await __probe.report({ name: 'case', result: await settle(invoke('Greet', { name: 'x' })) });
    // Answers that must come are waited for as long as the machine needs;
    // only the dropped calls get a fixed window, in which nothing may come.
    var bigint = await within(invoke('greet', { name: BigInt(1) }), probe.patience);
    await __probe.report({ name: 'bigint', result: bigint });
    var dropped = await Promise.all([
      within(post(JSON.stringify({ cmd: 'greet', key: 'wrong-key-wrong-key!', payload: { name: 'a' } })), 1000),
      within(post(JSON.stringify({ cmd: 'greet', payload: { name: 'a' } })), 1000),
      within(post('not json'), 1000),
      within(post(JSON.stringify({ cmd: 5, key: 'x' })), 1000),
      within(post(JSON.stringify([1, 2, 3])), 1000),
      within(post(42), 1000),
    ]);
    await __probe.report({ name: 'dropped', results: dropped });
    await __probe.report({ name: 'greet', result: await settle(invoke('greet', { name: 'Probe' })) });
    await __probe.report({ name: 'surrogate', result: await within(invoke('greet', { name: '\ud800' }), probe.patience) });
    var info = await invoke('get_system_info');
    await __probe.report({ name: 'info', keys: Object.keys(info), text: JSON.stringify(info) });
    await __probe.report({ name: 'done' });
  });
})();
