// Waits for the dashboard to show the host's greeting and system line.
probe.onLoad(async function () {
  function text() { return document.body ? document.body.innerText : ''; }
  function greeting() { return text().indexOf('Hello, Tovrik User! Welcome to Tovrik Desktop.') >= 0; }
  function system() { return text().match(/系统: [^\n]*/); }
  await probe.waitFor(function () { return greeting() && system(); }).catch(function () {});
  await __probe.report({ name: 'dashboard', greeting: greeting(), system: system() ? system()[0] : null });
});
