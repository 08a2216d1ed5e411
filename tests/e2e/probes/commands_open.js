// open_browser from the page with a stub opener on PATH: answers, errors,
// and a slow opener that must not hold up a greet made meanwhile.
(function () {
  function settle(promise) {
    return promise.then(
      function (value) { return { state: 'resolved', value: value === undefined ? '<undefined>' : value }; },
      function (error) { return { state: 'rejected', value: error }; });
  }
  function peek(promise) {
    var state = { state: 'pending' };
    settle(promise).then(function (r) { state = r; });
    return function () { return state; };
  }

  window.addEventListener('load', async function () {
    var invoke = window.__TOVRIK__.invoke;
    await __probe.report({ name: 'plain', result: await settle(invoke('open_browser', { url: 'https://example.com/a?b=1' })) });
    await __probe.report({ name: 'option', result: await settle(invoke('open_browser', { url: '--fail' })) });
    await __probe.report({ name: 'failing', result: await settle(invoke('open_browser', { url: 'https://fail.example' })) });
    await __probe.report({ name: 'missing', result: await settle(invoke('open_browser', {})) });

    var slow = invoke('open_browser', { url: 'https://slow.example' });
    var slowState = peek(slow);
    var t0 = Date.now();
    var greeting = await settle(invoke('greet', { name: 'meanwhile' }));
    await __probe.report({ name: 'meanwhile', greeting: greeting, ms: Date.now() - t0, slow: slowState() });
    await __probe.report({ name: 'slow', result: await settle(slow) });
  });
})();
