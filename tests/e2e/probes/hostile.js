// A page that attacks the bridge: floods, deep and wide messages posted
// straight to the script message handler, a frame without the bridge, and
// hooks on the built-ins that the bridge uses. Between the attacks it checks
// that greet still answers.
(function () {
  var handler = window.webkit.messageHandlers.tovrik;
  var realPost = handler.postMessage;
  var greeting = 'Hello, Still here! Welcome to Tovrik Desktop.';

  async function settle(promise) {
    try { return { state: 'resolved', value: await promise }; }
    catch (error) { return { state: 'rejected', value: error }; }
  }
  function within(promise, ms) {
    return Promise.race([settle(promise), new Promise(function (r) { setTimeout(function () { r({ state: 'pending' }); }, ms); })]);
  }
  function post(message) { return Reflect.apply(realPost, handler, [message]); }
  // Answers that must come are waited for as long as the machine needs; only
  // the dropped messages get a fixed window, in which nothing may come.
  function answer(promise) { return within(promise, probe.patience); }
  function greet() { return answer(window.__TOVRIK__.invoke('greet', { name: 'Still here' })); }
  function nested(depth) { return '['.repeat(depth) + ']'.repeat(depth); }
  function wide(members) {
    var parts = ['{"cmd":"greet","payload":{"name":"x"'];
    for (var i = 0; i < members; i++) parts.push(',"m' + i + '":' + i);
    return parts.join('') + '}}';
  }
  function deepArgs(depth) {
    var value = 'bottom';
    for (var i = 0; i < depth; i++) value = [value];
    return { name: 'deep', inner: value };
  }

  // The same hostile texts from a frame that has no bridge and no key. The
  // frame keeps its first, empty document: the window loads no address
  // outside the program's own origin, in any frame.
  function fromFrame() {
    var frame = document.createElement('iframe');
    document.body.appendChild(frame);
    var inner = frame.contentWindow;
    var h = inner.webkit && inner.webkit.messageHandlers.tovrik;
    if (h) { h.postMessage('['.repeat(50000)); h.postMessage('[]'); }
    return Promise.resolve(!!h && inner.__TOVRIK__ === undefined);
  }

  window.addEventListener('load', async function () {
    var invoke = window.__TOVRIK__.invoke;
    // Without the key: nothing answers, nothing breaks.
    var texts = {
      deep: nested(50000), deepOpen: '['.repeat(1000000), wide: wide(200000),
      oldForm: JSON.stringify({ cmd: 'greet', key: 'abcdefghij0123456789', payload: { name: 'a' } }),
      empty: '', number: 42,
    };
    var dropped = {};
    for (var name in texts) dropped[name] = await within(post(texts[name]), 500);
    var deepObject = deepArgs(2000);
    dropped.object = await within(post(deepObject), 500);
    var frame = await fromFrame();
    await __probe.report({ name: 'dropped', results: dropped, frameHadHandler: frame, greet: await greet() });

    // With the key, through the bridge: refused with a reason.
    await __probe.report({ name: 'rejected',
      deep: await answer(invoke('greet', deepArgs(5000))),
      number: await answer(invoke(5)),
      none: await answer(invoke()),
      nullName: await answer(invoke(null, {})),
      greet: await greet() });

    // Arguments that cannot be read or written: whatever they throw, and
    // whatever that throws when looked at, the call gives a rejected promise.
    function trap() { throw { get message() { throw new Error('the message throws too'); } }; }
    var cyclic = {};
    cyclic.self = cyclic;
    var revocable = Proxy.revocable({}, {});
    revocable.revoke();
    var unreadable = {
      getter: { get name() { return trap(); } },
      toJSON: { toJSON: trap },
      cyclic: cyclic,
      bigint: { name: BigInt(1) },
      revoked: revocable.proxy,
      symbol: { get name() { throw Symbol('thrown'); } },
    };
    var outcomes = {};
    for (var key in unreadable) {
      var call;
      try { call = invoke('greet', unreadable[key]); } catch (error) { outcomes[key] = 'threw'; continue; }
      outcomes[key] = call instanceof Promise ? await within(call, probe.patient(5000)) : 'no promise';
    }
    await __probe.report({ name: 'unreadable', outcomes: outcomes, greet: await greet() });

    // Hooks on everything the bridge touches.
    var seen = [];
    var saved = { stringify: JSON.stringify, parse: JSON.parse, apply: Reflect.apply, btoa: window.btoa };
    var proto = Object.getPrototypeOf(handler);
    var protoPost = proto.postMessage;
    JSON.stringify = function (v) { seen.push('JSON.stringify'); return saved.stringify(v); };
    JSON.parse = function (t) { seen.push('JSON.parse'); return saved.parse(t); };
    Reflect.apply = function (f, t, a) { seen.push('Reflect.apply'); return saved.apply(f, t, a); };
    window.btoa = function (t) { seen.push('btoa'); return saved.btoa(t); };
    proto.postMessage = function (m) { seen.push('prototype postMessage: ' + m); return saved.apply(protoPost, this, [m]); };
    handler.postMessage = function (m) { seen.push('own postMessage: ' + m); return saved.apply(protoPost, this, [m]); };
    ['cmd', 'key', 'payload', 'bytes'].forEach(function (member) {
      Object.defineProperty(Object.prototype, member, {
        configurable: true, set: function (v) { seen.push('set ' + member + ': ' + v); } });
    });
    String.prototype.toJSON = function () { seen.push('String toJSON: ' + this); return String(this); };
    Array.prototype.toJSON = function () { seen.push('Array toJSON'); return 'hijacked'; };
    var typedArray = Object.getPrototypeOf(Uint8Array.prototype);
    var lengthGetter = Object.getOwnPropertyDescriptor(typedArray, 'length');
    Object.defineProperty(typedArray, 'length', { configurable: true, get: function () { seen.push('length'); return 0; } });
    var thenHook = Promise.prototype.then;
    Promise.prototype.then = function (a, b) { seen.push('then'); return saved.apply(thenHook, this, [a, b]); };

    var hooked = await settle(invoke('greet', { name: 'Hooked' }));
    // Bytes of each kind still travel as bytes, which greet refuses by name.
    var buffer = new Uint8Array([1, 2, 3, 4]).buffer;
    var bytes = [await settle(invoke('greet', buffer)), await settle(invoke('greet', new Uint8Array(buffer, 1, 2))),
      await settle(invoke('greet', new DataView(buffer, 2)))];
    var seenNow = seen.slice();
    Promise.prototype.then = thenHook;
    Object.defineProperty(typedArray, 'length', lengthGetter);
    ['cmd', 'key', 'payload', 'bytes'].forEach(function (member) { delete Object.prototype[member]; });
    delete String.prototype.toJSON;
    delete Array.prototype.toJSON;
    JSON.stringify = saved.stringify; JSON.parse = saved.parse; Reflect.apply = saved.apply; window.btoa = saved.btoa;
    proto.postMessage = protoPost; delete handler.postMessage;
    await __probe.report({ name: 'hooked', greet: hooked, bytes: bytes, seen: seenNow });
  });
})();
