// The program's page under what would take it away: a script navigation to
// a foreign page, a dropped link, modified clicks and other buttons on a menu
// item, new windows, downloads, script dialogs and print. The test puts
// `scenario` ({ mode, foreign }) in front of this.
// Each real mousedown on the logo reports the page's state: the test clicks
// the logo after each step, so the report comes after everything before that
// click.
probe.onLoad(async function (step) {
  var dragEvents = [];
  ['dragenter', 'dragover', 'drop'].forEach(function (type) {
    window.addEventListener(type, function () {
      if (dragEvents.indexOf(type) < 0) dragEvents.push(type);
    }, true);
  });
  function rows() {
    return Array.prototype.map.call(document.querySelectorAll('.ant-table-tbody tr[data-row-key] td:first-child'),
      function (td) { return td.textContent.trim(); });
  }
  // What the page saw of the presses on the tasks menu item since the last
  // witness: each press, release and context menu with its button, sorted
  // (the order is the engine's). The engine's own context menu would hold
  // the pointer until dismissed, so the page keeps it from showing.
  var pressed = [];
  ['mousedown', 'mouseup', 'contextmenu'].forEach(function (type) {
    window.addEventListener(type, function (event) {
      if (!event.target.closest || !event.target.closest('a[href="/tasks"]')) return;
      pressed.push(type + ' ' + event.button);
      if (type === 'contextmenu') event.preventDefault();
    }, true);
  });
  window.addEventListener('mousedown', function (event) {
    if (!event.target.closest || !event.target.closest('.app-logo')) return;
    __probe.report({ name: 'witness', step: step, href: location.href, button: event.button, dragEvents: dragEvents.slice(),
      rows: rows(), pressed: pressed.splice(0).sort() });
  }, true);
  if (step !== 0) return __probe.report({ name: 'reloaded', step: step, href: location.href });

  var logo = await probe.waitFor(function () { return document.querySelector('.app-logo'); });
  if (scenario.mode === 'clicks') {
    probe.go('/accounts');
    (await probe.waitFor(function () { return probe.byText('button', '添加账号'); })).click();
    var name = await probe.waitFor(function () { return document.querySelector('input[placeholder="请输入账号名称"]'); });
    probe.type(name, 'Kept Shop');
    probe.type(document.querySelector('input[placeholder="请输入商户ID"]'), 'M-7');
    var selects = document.querySelectorAll('.ant-modal .ant-select-selector');
    selects[selects.length - 1].dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    (await probe.waitFor(function () { return document.querySelector('.ant-select-item-option[title="美国 (US)"]'); })).click();
    (await probe.waitFor(function () { return probe.byText('button', '添加'); })).click();
    await probe.waitFor(function () { return rows().length === 1; });
    await probe.waitFor(function () { return !document.querySelector('.ant-modal-wrap:not([style*="display: none"])'); });
    await probe.target('tasks', document.querySelector('.ant-menu-item a[href="/tasks"]'));
    await probe.target('settings', document.querySelector('.ant-menu-item a[href="/settings"]'));
    // Somewhere for the wheel to scroll, clear of the table and the menu.
    var scroller = document.createElement('div');
    scroller.style.cssText = 'position:fixed;right:40px;bottom:40px;width:200px;height:120px;overflow:auto;' +
      'z-index:9999;background:#fff';
    scroller.innerHTML = '<div style="width:2000px;height:2000px"></div>';
    document.body.appendChild(scroller);
    await probe.target('scroller', scroller);
    scroller.scrollTo(0, 0);
    scroller.addEventListener('scroll', function () {
      __probe.report({ name: 'scrolled', top: scroller.scrollTop, left: scroller.scrollLeft });
    });
  }
  if (scenario.mode === 'dialogs') {
    // A frame without an address: the dialog plug-in's page script, which
    // replaces alert and confirm, runs only in the top frame.
    var frame = document.createElement('iframe');
    frame.style.cssText = 'position:fixed;right:40px;bottom:40px;width:200px;height:100px';
    document.body.appendChild(frame);
    var start = document.createElement('button');
    start.textContent = 'dialogs';
    start.style.cssText = 'position:fixed;left:400px;top:300px;z-index:9999';
    document.body.appendChild(start);
    // A page that asks to be kept when it is left.
    window.addEventListener('beforeunload', function (event) {
      event.preventDefault();
      event.returnValue = 'stay';
      return 'stay';
    });
    var w = frame.contentWindow;
    var steps = [
      ['frame alert', function () { return w.alert('from a frame'); }],
      ['frame confirm', function () { return w.confirm('from a frame?'); }],
      ['frame prompt', function () { return w.prompt('from a frame?', 'default'); }],
      ['page prompt', function () { return window.prompt('from the page?', 'default'); }],
      ['page print', function () { return window.print(); }],
      ['frame print', function () { return w.print(); }],
    ];
    // On a real click, which also lets the page ask to be kept when left;
    // the next click leaves it.
    var clicks = 0;
    start.addEventListener('click', async function () {
      if (++clicks > 1) return location.reload();
      var results = [];
      for (var i = 0; i < steps.length; i++) {
        var value = steps[i][1]();
        // A bridge call right after: the page was not held.
        var answer = await __TOVRIK__.invoke('greet', { name: 'after' });
        results.push({ step: steps[i][0], value: value === undefined ? '<undefined>' : value, answer: answer });
      }
      await __probe.report({ name: 'dialogs', results: results });
    });
    await probe.target('start', start);
  }
  if (scenario.mode === 'windows') {
    // Both need the user's click: the engine opens no window for a script alone.
    var box = document.createElement('div');
    box.style.cssText = 'position:fixed;left:400px;top:300px;z-index:9999;background:#fff';
    box.innerHTML = '<a id="blank" target="_blank" href="/tasks?blank">blank</a> <button id="opener">open</button>';
    document.body.appendChild(box);
    document.getElementById('opener').addEventListener('click', function () {
      var opened = window.open('/tasks?opened');
      __probe.report({ name: 'opened', returned: opened === null ? null : typeof opened });
    });
    await probe.target('blank', document.getElementById('blank'));
    await probe.target('opener', document.getElementById('opener'));
  }
  await probe.target('logo', logo);

  if (scenario.mode === 'navigate') {
    location.href = scenario.foreign;
  } else if (scenario.mode === 'download') {
    var links = [URL.createObjectURL(new Blob(['written by the page'], { type: 'text/plain' })),
      'data:text/plain,written%20by%20the%20page', '/important.txt'];
    links.forEach(function (href) {
      var a = document.createElement('a');
      a.href = href;
      a.download = 'important.txt';
      document.body.appendChild(a);
      a.click();
    });
    await __probe.report({ name: 'clicked', links: links });
    // A download the engine starts itself, past any navigation.
    await __TOVRIK__.invoke('__probe_download', { uri: 'data:text/plain,written%20by%20the%20engine' });
  }
});
