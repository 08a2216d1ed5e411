// A page left for another, then gone back to: it is loaded afresh, not
// brought back with its calls, which the host let go when it was left.
(function () {
  var step = Number(sessionStorage.getItem('probe-step') || '0');
  var held = window.webkit.messageHandlers.tovrik.postMessage('no key');
  var state = 'pending';
  held.then(function () { state = 'resolved'; }, function () { state = 'rejected'; });
  window.addEventListener('pageshow', function (event) {
    __probe.report({ name: 'shown', step: step, persisted: event.persisted, path: location.pathname, held: state });
  });
  probe.onLoad(function (step) {
    if (step === 0) setTimeout(function () { location.assign('/accounts'); }, 0);
    else if (step === 1) setTimeout(function () { history.back(); }, 0);
  });
})();
