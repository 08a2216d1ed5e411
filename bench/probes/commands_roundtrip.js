// Round trips of the bridge from the page: batches of 1,000 sequential and
// 1,000 concurrent calls, each batch timed whole (the page clock counts in
// whole milliseconds). Runs in the program (greet over the shell's bridge)
// or in the bare web view (a script message answered at once).
(function () {
  var BATCH = 1000, WARMUP = 3, BATCHES = Number('@BATCHES@') || 30;
  var program = !!window.__TOVRIK__;
  var call = program
    ? function () { return window.__TOVRIK__.invoke('greet', { name: 'Tovrik User' }); }
    : function () { return window.webkit.messageHandlers.bare.postMessage('greet'); };
  var report = program
    ? function (data) { return __probe.report(data); }
    : function (data) { return window.webkit.messageHandlers.bare.postMessage(JSON.stringify({ report: data })); };

  async function sequential() {
    var t0 = performance.now();
    for (var i = 0; i < BATCH; i++) await call();
    return performance.now() - t0;
  }
  async function concurrent() {
    var t0 = performance.now();
    var all = [];
    for (var i = 0; i < BATCH; i++) all.push(call());
    await Promise.all(all);
    return performance.now() - t0;
  }

  window.addEventListener('load', function () {
    if (program && '@ROUTE@' !== '/') {
      history.pushState({}, '', '@ROUTE@');
      dispatchEvent(new PopStateEvent('popstate'));
    }
    setTimeout(async function () {
      var check = await call();
      var out = { name: 'roundtrip', answer: check, sequential: [], concurrent: [] };
      for (var w = 0; w < WARMUP; w++) { await sequential(); await concurrent(); }
      for (var b = 0; b < BATCHES; b++) {
        out.sequential.push(await sequential());
        out.concurrent.push(await concurrent());
      }
      await report(out);
    }, 1000);
  });
})();
