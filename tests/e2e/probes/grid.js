// Reports the quick-action grid's column count after each resize of the view,
// and how each cell's frame is drawn: its four sides and four corners.
probe.onLoad(async function () {
  var cells = await probe.waitFor(function () {
    var found = document.querySelectorAll('.platform-quick-actions > div');
    return found.length === 4 && found;
  });
  function columns() {
    var top = cells[0].getBoundingClientRect().top;
    return Array.prototype.filter.call(cells, function (c) { return c.getBoundingClientRect().top === top; }).length;
  }
  function frame(cell) {
    var s = getComputedStyle(cell);
    return {
      sides: ['Top', 'Right', 'Bottom', 'Left'].map(function (side) {
        return [s['border' + side + 'Width'], s['border' + side + 'Style'], s['border' + side + 'Color']].join(' ');
      }),
      corners: ['TopLeft', 'TopRight', 'BottomRight', 'BottomLeft'].map(function (corner) {
        return s['border' + corner + 'Radius'];
      }),
    };
  }
  function report() {
    __probe.report({ name: 'grid', width: innerWidth, columns: columns(),
      frames: Array.prototype.map.call(cells, frame) });
  }
  addEventListener('resize', function () { requestAnimationFrame(report); });
  report();
});
