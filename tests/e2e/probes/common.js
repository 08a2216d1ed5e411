// Helpers shared by page probes; the harness puts them in front of every probe.
var probe = {
  // How long a wait may take before it counts as failed, in milliseconds: the
  // harness sets it after this file, stretched by how busy the machine is.
  patience: 15000,
  // How busy the machine is, as the harness reckons it (see patience_factor).
  factor: 1,
  // A base time in milliseconds stretched as the harness stretches its own.
  patient: function (ms) { return ms * probe.factor; },
  // Resolves with find()'s first truthy answer. Wait for the state to be
  // checked this way, never for a fixed time: on a busy machine the page is
  // many times slower than on an idle one. A given timeout is a base time,
  // stretched; without one, probe.patience.
  waitFor: function (find, timeout) {
    var deadline = Date.now() + (timeout ? probe.patient(timeout) : probe.patience);
    return new Promise(function (resolve, reject) {
      (function poll() {
        var found;
        try { found = find(); } catch (e) { found = null; }
        if (found) return resolve(found);
        if (Date.now() > deadline) return reject(new Error('timed out waiting for ' + find));
        setTimeout(poll, 25);
      })();
    });
  },
  text: function (selector) {
    return Array.prototype.map.call(document.querySelectorAll(selector), function (e) { return e.textContent.trim(); });
  },
  byText: function (selector, text) {
    return Array.prototype.find.call(document.querySelectorAll(selector), function (e) {
      return e.textContent.replace(/\s+/g, '') === text.replace(/\s+/g, '');
    });
  },
  type: function (input, value) {
    var proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
    Object.getOwnPropertyDescriptor(proto, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  },
  go: function (path) {
    history.pushState({}, '', path);
    dispatchEvent(new PopStateEvent('popstate'));
  },
  // Whether a finite animation runs in the page. Neither a spinner's endless
  // one counts nor the kit's ripple after a click, which fades for two
  // seconds and moves nothing.
  animating: function () {
    return document.getAnimations().some(function (a) {
      var target = a.effect && a.effect.target;
      return a.playState === 'running' && a.effect && a.effect.getComputedTiming().endTime !== Infinity &&
        !(target && target.classList && target.classList.contains('ant-wave'));
    });
  },
  // Resolves once no finite animation runs in the page (a dialog zooms in
  // and out) and the element's box has then kept still for 200 ms. The box
  // alone is not enough: on a busy machine a frame can take longer than
  // that, and an animation that has not painted for a while looks still.
  still: function (element) {
    var last = '', since = 0;
    return probe.waitFor(function () {
      var moving = probe.animating();
      var r = element.getBoundingClientRect();
      var now = moving ? 'moving' : [r.left, r.top, r.width, r.height].join();
      if (now !== last) {
        last = now;
        since = Date.now();
      }
      return !moving && Date.now() - since >= 200;
    });
  },
  // Brings an element into view and, once it keeps still, reports the centre
  // of its box, where the test then clicks with the real pointer.
  target: async function (name, element) {
    element.scrollIntoView({ block: 'center', inline: 'center' });
    await probe.still(element);
    var r = element.getBoundingClientRect();
    return __probe.report({ name: name, x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) });
  },
  // Resolves once no finite animation runs and two more frames have been
  // drawn: what the last change set off (a toast, a dialog closing) is on the
  // page by then. For checks that something did not happen.
  settled: async function () {
    await probe.waitFor(function () { return !probe.animating(); });
    for (var i = 0; i < 2; i++) await new Promise(function (resolve) { requestAnimationFrame(resolve); });
  },
  // Every text that appears in a toast from now on, in order.
  toasts: function () {
    var seen = [];
    new MutationObserver(function (changes) {
      changes.forEach(function (change) {
        change.addedNodes.forEach(function (node) {
          if (!node.querySelectorAll) return;
          var found = Array.prototype.slice.call(node.querySelectorAll('.ant-message-notice-content'));
          if (node.matches('.ant-message-notice-content')) found.unshift(node);
          found.forEach(function (n) { seen.push(n.textContent.trim()); });
        });
      });
    }).observe(document.body, { childList: true, subtree: true });
    return seen;
  },
  sleep: function (ms) {
    return new Promise(function (resolve) { setTimeout(resolve, ms); });
  },
  // Resolves true once the file at `path` (as a stub program on PATH writes
  // it) holds `count` matches of the pattern (a /g regular expression), or
  // false once a base time of 60 s, stretched, has passed.
  fileHas: async function (path, pattern, count) {
    var deadline = Date.now() + probe.patient(60000);
    while (true) {
      var text = (await window.__TOVRIK__.invoke('__probe_read_file', { path: path })) || '';
      if ((text.match(pattern) || []).length >= count) return true;
      if (Date.now() > deadline) return false;
      await probe.sleep(50);
    }
  },
  // Runs once per page load; `step` counts loads across reloads.
  onLoad: function (body) {
    var step = Number(sessionStorage.getItem('probe-step') || '0');
    sessionStorage.setItem('probe-step', String(step + 1));
    window.addEventListener('load', function () {
      Promise.resolve(body(step)).catch(function (e) {
        __probe.report({ name: 'error', message: String(e) + (e && e.stack ? '\n' + e.stack : '') });
      });
    });
  },
};
