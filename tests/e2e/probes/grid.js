// Reports the quick-action grid's column count after each resize of the view.
probe.onLoad(async function () {
  var cells = await probe.waitFor(function () {
    var found = document.querySelectorAll('.platform-quick-actions > div');
    return found.length === 4 && found;
  });
  function columns() {
    var top = cells[0].getBoundingClientRect().top;
    return Array.prototype.filter.call(cells, function (c) { return c.getBoundingClientRect().top === top; }).length;
  }
  function report() { __probe.report({ name: 'grid', width: innerWidth, columns: columns() }); }
  addEventListener('resize', function () { requestAnimationFrame(report); });
  report();
});
