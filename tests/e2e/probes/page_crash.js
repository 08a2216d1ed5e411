// The test puts the stub opener's log path in front of this script as
// STUB_LOG. The page floods open_browser with addresses that the stub holds,
// and reports once the launchers of the first calls have started; the test
// then ends its web process. The page loaded again after that only reports
// that the bridge answers it.
(function () {
  function invoke(command, args) { return window.__TOVRIK__.invoke(command, args); }
  probe.onLoad(async function (step) {
    if (step > 0) {
      await __probe.report({ name: 'back', greeting: await invoke('greet', { name: 'again' }) });
      return;
    }
    for (var i = 0; i < 100; i++) invoke('open_browser', { url: 'https://old.example/' + i });
    await invoke('greet', { name: 'order' });
    await probe.fileHas(STUB_LOG, /^start /mg, 16);
    await __probe.report({ name: 'ready' });
  });
})();
