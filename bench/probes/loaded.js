window.addEventListener('load', function () {
  setTimeout(function () { __probe.report({ name: 'loaded' }); }, 1500);
});
