// Waits for the dashboard to show the host's greeting and system line.
(function () {
  window.addEventListener('load', function () {
    var started = Date.now();
    var timer = setInterval(function () {
      var text = document.body ? document.body.innerText : '';
      var greeting = text.indexOf('Hello, Tovrik User! Welcome to Tovrik Desktop.') >= 0;
      var system = text.match(/系统: [^\n]*/);
      if ((greeting && system) || Date.now() - started > 15000) {
        clearInterval(timer);
        __probe.report({ name: 'dashboard', greeting: greeting, system: system ? system[0] : null });
      }
    }, 50);
  });
})();
