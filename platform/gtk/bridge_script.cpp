#include "platform/gtk/bridge_script.h"

namespace tovrik::platform::gtk {
namespace {

// Arguments travel as JSON text: a value that cannot be posted (a function, a
// cycle) then fails here with a rejection instead of never reaching the host.
constexpr std::string_view kScript = R"JS((function () {
  var key = '@KEY@';
  var channel = window.webkit.messageHandlers.@HANDLER@;
  function toBase64(data) {
    var bytes = data instanceof ArrayBuffer ? new Uint8Array(data)
      : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function decode(answer) {
    // No answer at all (a reply released unanswered): stay pending.
    if (typeof answer !== 'string') return new Promise(function () {});
    var decoded = JSON.parse(answer);
    if (Object.prototype.hasOwnProperty.call(decoded, 'ok')) return decoded.ok;
    throw decoded.err;
  }
  function failed(error) {
    throw error && error.message !== undefined ? error.message : error;
  }
  function invoke(cmd, args, options) {
    if (args === undefined) args = {};
    var text;
    try {
      var message = { cmd: cmd, key: key };
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) message.bytes = toBase64(args);
      else message.payload = args;
      text = JSON.stringify(message);
    } catch (error) {
      return Promise.reject(String(error && error.message !== undefined ? error.message : error));
    }
    return channel.postMessage(text).then(decode, failed);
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
  replace(script, "@KEY@", key);
  return script;
}

}  // namespace tovrik::platform::gtk
