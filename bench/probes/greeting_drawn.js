// Start-up marks, the same on both sides of the start-up benchmark: one
// report when the page's first script runs, one at the second animation
// frame after the dashboard's greeting card with the system line entered the
// document (by then a frame holding it has been made).
(function () {
  __probe.report({ name: 'first-script' });
  var done = false;
  function drawn() {
    var card = document.body && document.body.textContent;
    return !!card && card.indexOf('! Welcome to Tovrik Desktop.') >= 0 && card.indexOf('版本: ') >= 0;
  }
  function check() {
    if (done || !drawn()) return;
    done = true;
    observer.disconnect();
    requestAnimationFrame(function () {
      requestAnimationFrame(function () { __probe.report({ name: 'drawn' }); });
    });
  }
  var observer = new MutationObserver(check);
  observer.observe(document, { childList: true, subtree: true, characterData: true });
})();
