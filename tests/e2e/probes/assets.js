// Fetches the page's own files and some non-keys from the custom scheme and
// reports what came back: status, type, policy header, size.
probe.onLoad(async function (step) {
  if (step !== 0) return;
  await probe.waitFor(function () { return document.querySelector('.ant-menu-item'); });
  var script = document.querySelector('script[type="module"]').getAttribute('src');
  var style = document.querySelector('link[rel="stylesheet"]').getAttribute('href');
  var paths = ['/', '/index.html', '/tasks', '/tasks/', '/accounts/42/edit', '/missing.svg', '/assets/missing.js',
               script, style, script + '?v=1', '/..%2F..%2Fetc%2Fpasswd', '/%00', '/' + 'a'.repeat(10000)];
  // The scheme's type reaches the page as a document's MIME type, not as a
  // header that fetch could read; a frame shows it. The frame runs no
  // scripts: otherwise each copy of the page would start the whole interface.
  function frameType(path) {
    return new Promise(function (resolve) {
      var frame = document.createElement('iframe');
      frame.sandbox = 'allow-same-origin';
      frame.style.display = 'none';
      frame.onload = function () {
        var type = frame.contentDocument ? frame.contentDocument.contentType : null;
        frame.remove();
        resolve(type);
      };
      frame.src = path;
      document.body.appendChild(frame);
    });
  }
  var results = [];
  var scriptHash = '';
  for (var i = 0; i < paths.length; i++) {
    var response = await fetch(paths[i]);
    var body = await response.arrayBuffer();
    results.push({
      path: paths[i].length > 100 ? paths[i].slice(0, 21) + '...' : paths[i],
      status: response.status,
      type: await frameType(paths[i]),
      policy: response.headers.get('content-security-policy'),
      length: body.byteLength,
      head: new TextDecoder().decode(body.slice(0, 15)).toLowerCase(),
    });
    if (paths[i] === script) {
      var digest = new Uint8Array(await crypto.subtle.digest('SHA-256', body));
      scriptHash = "'sha256-" + btoa(String.fromCharCode.apply(null, digest)) + "'";
    }
  }
  var sheet = document.querySelector('link[rel="stylesheet"]').sheet;
  await __probe.report({ name: 'assets', styleRules: sheet ? sheet.cssRules.length : 0, script: script, style: style, results: results, scriptHash: scriptHash,
                         origin: location.origin, title: document.title });
});
