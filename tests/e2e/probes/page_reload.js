// Each load of the page reports where it is and what the bridge answers
// there. On the start page it goes to the accounts page through the menu;
// there it has the program end its web process when the test set
// END_BY_PROGRAM, and otherwise hides all it draws and reports 'hidden', so
// that the window stays blank until a page is drawn again.
(function () {
  function invoke(command, args) { return window.__TOVRIK__.invoke(command, args); }
  probe.onLoad(async function (step) {
    await probe.waitFor(function () { return document.querySelector('.app-layout'); });
    var greeting = await invoke('greet', { name: 'again' });
    await __probe.report({ name: 'shown', step: step, path: location.pathname, greeting: greeting });
    if (location.pathname !== '/') return;
    (await probe.waitFor(function () { return document.querySelector('.app-sider a[href="/accounts"]'); })).click();
    await probe.waitFor(function () { return probe.byText('button', '添加账号'); });
    if (typeof END_BY_PROGRAM !== 'undefined') {
      // Work left with the host: 40 launches, the first 16 of which the stub
      // opener (its log at STUB_LOG) holds while the rest wait for a worker,
      // and 100 calls without the key, held unanswered.
      for (var i = 0; i < 40; i++) invoke('open_browser', { url: 'https://old.example/' + i });
      for (var k = 0; k < 100; k++) window.webkit.messageHandlers.tovrik.postMessage('no key ' + k);
      await probe.fileHas(STUB_LOG, /^start /mg, 16);
      invoke('__probe_end_web_process');
      return;
    }
    document.documentElement.style.visibility = 'hidden';
    await probe.settled();
    await __probe.report({ name: 'hidden', path: location.pathname });
  });
})();
