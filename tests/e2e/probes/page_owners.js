// The test puts the stub opener's log path in front of this script as
// STUB_LOG. The first page makes as many open_browser calls as the pool runs
// at once for one page, with addresses that the stub holds until the test
// lets the fifo "a" go, and reloads once they have all started; the page
// after it makes more, held on the fifo "b", so that some wait for a worker.
(function () {
  function invoke(command, args) { return window.__TOVRIK__.invoke(command, args); }
  async function started(group, count) {
    var deadline = Date.now() + probe.patient(60000);
    var pattern = new RegExp('^start https://' + group + '\\.', 'mg');
    while (Date.now() < deadline) {
      var text = (await invoke('__probe_read_file', { path: STUB_LOG })) || '';
      if ((text.match(pattern) || []).length >= count) return true;
      await probe.sleep(50);
    }
    return false;
  }
  probe.onLoad(async function (step) {
    if (step > 1) return;
    var group = step === 0 ? 'a' : 'b';
    var calls = step === 0 ? 16 : 40;
    for (var i = 0; i < calls; i++) {
      invoke('open_browser', { url: 'https://' + group + '.example/hold-' + group + '/' + i });
    }
    await __probe.report({ name: 'started', group: group, all: await started(group, 16) });
    if (step === 0) location.reload();
  });
})();
