// Round trips of the bridge from the program's own page: invoke("greet")
// against a bare WebKitGTK script message ("bare", answered at once by the
// test twin) on the same page, in alternating batches of 1,000 sequential
// and 1,000 concurrent calls, each batch timed whole (the page clock counts
// in whole milliseconds). Then: greet right behind a 200,000-member message
// without the key; and the host's memory before and after a flood of calls
// without the key, and once the page that made them has been reloaded.
(function () {
  var BATCH = 1000, WARMUP = 3, BATCHES = Number('@BATCHES@') || 30;
  var FLOOD_MEMBERS = 200000, FLOOD_ROUNDS = 10, DROPS = 600000;
  var reloaded = sessionStorage.getItem('roundtrip-reloaded') === '1';

  function program() { return window.__TOVRIK__.invoke('greet', { name: 'Tovrik User' }); }
  function bare() { return window.webkit.messageHandlers.bare.postMessage('greet'); }
  function keyless(text) { window.webkit.messageHandlers.tovrik.postMessage(text); }
  function sleep(ms) { return new Promise(function (r) { setTimeout(r, ms); }); }

  async function sequential(call) {
    var t0 = performance.now();
    for (var i = 0; i < BATCH; i++) await call();
    return performance.now() - t0;
  }
  async function concurrent(call) {
    var t0 = performance.now();
    var all = [];
    for (var i = 0; i < BATCH; i++) all.push(call());
    await Promise.all(all);
    return performance.now() - t0;
  }
  // Mean time of `rounds` runs of body, in milliseconds.
  async function each(rounds, body) {
    var t0 = performance.now();
    for (var i = 0; i < rounds; i++) await body();
    return (performance.now() - t0) / rounds;
  }
  function wide(members) {
    var parts = ['{"cmd":"greet","payload":{"name":"x"'];
    for (var i = 0; i < members; i++) parts.push(',"member' + i + '":' + i);
    return parts.join('') + '}}';
  }

  window.addEventListener('load', function () {
    if (reloaded) {
      setTimeout(async function () {
        await __probe.report({ name: 'memory', phase: 'reloaded' });
      }, 1000);
      return;
    }
    if ('@ROUTE@' !== '/') {
      history.pushState({}, '', '@ROUTE@');
      dispatchEvent(new PopStateEvent('popstate'));
    }
    setTimeout(async function () {
      var out = { name: 'roundtrip', answer: await program(), bareAnswer: await bare(),
        sequential: { program: [], bare: [] }, concurrent: { program: [], bare: [] } };
      for (var w = 0; w < WARMUP; w++) {
        await sequential(program); await sequential(bare); await concurrent(program); await concurrent(bare);
      }
      for (var b = 0; b < BATCHES; b++) {
        // Alternate which goes first, so neither always follows the other.
        var order = b % 2 ? [['bare', bare], ['program', program]] : [['program', program], ['bare', bare]];
        for (var k = 0; k < 2; k++) out.sequential[order[k][0]].push(await sequential(order[k][1]));
        for (k = 0; k < 2; k++) out.concurrent[order[k][0]].push(await concurrent(order[k][1]));
      }

      // greet alone, and right behind a large message without the key; the
      // same large message posted to the bare handler shows WebKit's own
      // cost of carrying it.
      var big = wide(FLOOD_MEMBERS);
      var flood = { members: FLOOD_MEMBERS, bytes: big.length, alone: [], behindKeyless: [], bareBehindLarge: [] };
      for (var r = 0; r < FLOOD_ROUNDS; r++) {
        flood.alone.push(await each(20, program));
        flood.behindKeyless.push(await each(1, function () { keyless(big); return program(); }));
        flood.bareBehindLarge.push(await each(1, function () {
          window.webkit.messageHandlers.bare.postMessage(big); return bare(); }));
      }
      out.flood = flood;
      big = null;
      await __probe.report(out);

      // Memory of calls without the key: the benchmark reads the host's size
      // at each report. The page then reloads; the new one reports once more.
      await sleep(1000);
      await __probe.report({ name: 'memory', phase: 'before' });
      await sleep(500);
      for (var d = 0; d < DROPS; d++) keyless('x' + d);
      await program();
      await sleep(1000);
      await __probe.report({ name: 'memory', phase: 'after', drops: DROPS });
      sessionStorage.setItem('roundtrip-reloaded', '1');
      location.reload();
    }, 1000);
  });
})();
