// Reports where texts are drawn: the logo in Latin letters, and the menu
// labels and the title in Chinese.
probe.onLoad(async function () {
  await probe.waitFor(function () { return document.querySelectorAll('.ant-menu-title-content a').length === 5 && document.querySelector('h3'); });
  await document.fonts.ready;
  function box(element) {
    var range = document.createRange();
    range.selectNodeContents(element);
    var r = range.getBoundingClientRect();
    return { text: element.textContent.trim(), x: Math.floor(r.left), y: Math.floor(r.top),
      width: Math.ceil(r.right) - Math.floor(r.left), height: Math.ceil(r.bottom) - Math.floor(r.top) };
  }
  var chinese = Array.prototype.map.call(document.querySelectorAll('.ant-menu-title-content a'), box);
  chinese.push(box(document.querySelector('h3')));
  await __probe.report({ name: 'texts', latin: box(document.querySelector('.app-logo')), chinese: chinese });
});
