// A page that goes leaves nothing behind. The test puts the stub opener's
// log path in front of this script as STUB_LOG. The first page holds as many
// calls without the key as the host keeps for a page, and one more; then it
// floods open_browser with addresses that the stub holds until the test lets
// them go, waits until the launchers of the first calls have started, and
// reloads. The page after it calls open_browser at once, posts calls without
// the key from its very first script on, and, once the old launchers have
// ended, calls open_browser again.
(function () {
  var HELD = 4096, FLOOD = 2000, EARLY = 10;
  var step = Number(sessionStorage.getItem('probe-step') || '0');

  function keyless(i) { return window.webkit.messageHandlers.tovrik.postMessage('no key ' + i); }
  function watch(promise) {
    var s = { state: 'pending' };
    promise.then(function (v) { s.state = 'resolved'; s.value = v === undefined ? '<undefined>' : v; },
      function (e) { s.state = 'rejected'; s.value = e instanceof Error ? e.message : String(e); });
    return s;
  }
  function tally(states) {
    var out = { pending: 0, resolved: 0, rejected: 0, texts: [] };
    states.forEach(function (s) {
      out[s.state]++;
      if (s.state === 'rejected' && out.texts.indexOf(s.value) < 0) out.texts.push(s.value);
    });
    return out;
  }
  function invoke(command, args) { return window.__TOVRIK__.invoke(command, args); }
  // The host handles calls in order: once greet is answered, every call
  // posted before it has been taken or refused.
  function roundTrip() { return invoke('greet', { name: 'order' }).then(function () { return probe.sleep(0); }); }
  function logHas(pattern, count) { return probe.fileHas(STUB_LOG, pattern, count); }

  // From the page's first script on, before anything of it has loaded.
  var early = [];
  if (step === 1) for (var e = 0; e < EARLY; e++) early.push(watch(keyless('early ' + e)));

  probe.onLoad(async function (step) {
    if (step === 0) {
      var held = [];
      for (var i = 0; i < HELD; i++) held.push(watch(keyless(i)));
      var past = watch(keyless(HELD));
      await probe.waitFor(function () { return past.state !== 'pending'; }, 30000).catch(function () {});
      await roundTrip();
      await __probe.report({ name: 'held', held: tally(held), past: past });

      var calls = [];
      for (var k = 0; k < FLOOD; k++) calls.push(watch(invoke('open_browser', { url: 'https://old.example/' + k })));
      await roundTrip();
      var flood = tally(calls);
      await __probe.report({ name: 'flooded', calls: flood, started: await logHas(/^start https:\/\/old/mg, 16) });
      location.reload();
    } else if (step === 1) {
      var fresh = watch(invoke('open_browser', { url: 'https://new.example/' }));
      await probe.waitFor(function () { return fresh.state !== 'pending'; }, 60000).catch(function () {});
      await __probe.report({ name: 'new', result: fresh, early: tally(early) });

      var more = [];
      for (var m = 0; m < HELD - EARLY; m++) more.push(watch(keyless(m)));
      var pastAgain = watch(keyless(HELD));
      await probe.waitFor(function () { return pastAgain.state !== 'pending'; }, 30000).catch(function () {});
      await roundTrip();
      await __probe.report({ name: 'held again', held: tally(early.concat(more)), past: pastAgain });

      var ended = await logHas(/^end https:\/\/old/mg, 16);
      var last = watch(invoke('open_browser', { url: 'https://last.example/' }));
      await probe.waitFor(function () { return last.state !== 'pending'; }, 60000).catch(function () {});
      await __probe.report({ name: 'last', ended: ended, result: last });
    }
  });
})();
