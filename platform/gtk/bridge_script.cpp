#include "platform/gtk/bridge_script.h"

#include "platform/dispatch.h"

namespace tovrik::platform::gtk {
namespace {

// Runs before any page script. Everything it uses later is taken now, so a
// page that replaces JSON.stringify, wraps postMessage, or puts toJSON or
// setters on the prototypes never sees the key and cannot change the
// message around the page's own arguments: the key is only ever joined to
// text and handed to the postMessage taken here. The message is the key,
// then {"cmd":name,"payload":arguments} (or "bytes": base64) as JSON text.
// invoke never throws: arguments that cannot be read or written as JSON (a
// cycle, a BigInt, a getter that throws) give a promise rejected with one
// fixed text, since what they throw may itself throw when looked at.
constexpr std::string_view kScript = R"JS((function () {
  var key = '@KEY@';
  var channel = window.webkit.messageHandlers.@HANDLER@;
  var apply = Reflect.apply;
  // Bound now, so each call goes straight to the built-in.
  var bind = Function.prototype.bind, call = Function.prototype.call;
  var send = apply(bind, channel.postMessage, [channel]);
  var then = apply(bind, call, [Promise.prototype.then]);
  var stringify = JSON.stringify, parse = JSON.parse;
  var hasOwn = apply(bind, call, [Object.prototype.hasOwnProperty]);
  var PromiseType = Promise;
  var Bytes = Uint8Array, isView = ArrayBuffer.isView, toBase64Text = window.btoa;
  function getter(proto, name) { return Object.getOwnPropertyDescriptor(proto, name).get; }
  var getPrototypeOf = Object.getPrototypeOf, bufferPrototype = ArrayBuffer.prototype;
  var typedArray = getPrototypeOf(Uint8Array.prototype);
  var bufferLength = getter(ArrayBuffer.prototype, 'byteLength');
  var arrayParts = [getter(typedArray, 'buffer'), getter(typedArray, 'byteOffset'), getter(typedArray, 'byteLength')];
  var viewParts = [getter(DataView.prototype, 'buffer'), getter(DataView.prototype, 'byteOffset'),
    getter(DataView.prototype, 'byteLength')];
  var chars = [];
  for (var c = 0; c < 256; c++) chars[c] = String.fromCharCode(c);

  function read(get, value) {
    try { return { value: apply(get, value, []) }; } catch (error) { return null; }
  }
  // The bytes of an ArrayBuffer, typed array or DataView; null for anything
  // else, found without throwing (an exception per call costs more than the
  // rest of the call).
  function bytesOf(data) {
    if (typeof data !== 'object' || data === null) return null;
    if (isView(data)) {
      var parts = read(arrayParts[0], data) ? arrayParts : viewParts;
      return new Bytes(apply(parts[0], data, []), apply(parts[1], data, []), apply(parts[2], data, []));
    }
    if (getPrototypeOf(data) !== bufferPrototype) return null;
    var length = read(bufferLength, data);
    return length ? new Bytes(data, 0, length.value) : null;
  }
  function base64(bytes) {
    var text = '';
    var length = apply(arrayParts[2], bytes, []);
    for (var i = 0; i < length; i++) text += chars[bytes[i]];
    return apply(toBase64Text, window, [text]);
  }
  function reason(error) {
    try { return error && error.message !== undefined ? error.message : error; } catch (ignored) { return error; }
  }
  function rejected(text) {
    return new PromiseType(function (resolve, reject) { reject(text); });
  }
  function decode(answer) {
    // No answer at all (a reply released unanswered): stay pending.
    if (typeof answer !== 'string') return new PromiseType(function () {});
    var decoded = parse(answer);
    if (hasOwn(decoded, 'ok')) return decoded.ok;
    throw decoded.err;
  }
  function failed(error) {
    throw reason(error);
  }
  function invoke(cmd, args, options) {
    if (typeof cmd !== 'string') return rejected('@NAME_ERROR@');
    var sent;
    try {
      if (args === undefined) args = {};
      var body;
      var bytes = bytesOf(args);
      if (bytes) {
        body = '"bytes":"' + base64(bytes) + '"';
      } else {
        var payload = stringify(args);
        body = '"payload":' + (typeof payload === 'string' ? payload : 'null');
      }
      sent = send(key + '{"cmd":' + stringify(cmd) + ',' + body + '}');
    } catch (error) {
      return rejected('@ARGS_ERROR@');
    }
    return then(sent, decode, failed);
  }
  Object.defineProperty(window, '__TOVRIK__', {
    value: Object.freeze({ invoke: invoke }),
    writable: false, configurable: false, enumerable: false
  });
})();)JS";

void replace(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string bridge_script(std::string_view key) {
  std::string script(kScript);
  // The key is Z85 text: it holds no quote or backslash.
  replace(script, "@HANDLER@", kBridgeHandler);
  replace(script, "@NAME_ERROR@", kCommandNameError);
  replace(script, "@ARGS_ERROR@", kArgumentsError);
  replace(script, "@KEY@", key);
  return script;
}

}  // namespace tovrik::platform::gtk
