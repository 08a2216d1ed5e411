#include "platform/plugins.h"

namespace tovrik::platform {
namespace {

// The access check stands in front of every plug-in; should a call ever get
// past it, it is refused here too rather than acted on.
Plugin make(std::string name, std::string page_script) {
  std::string shown = name;
  return Plugin{std::move(name), std::move(page_script), [shown](Invoke& call, std::string_view command) {
                  call.reply.reject("plugin " + shown + " has no command " + std::string(command));
                }};
}

// Links that open in a new window go to the system handler instead.
constexpr const char* kShellScript = R"JS((function () {
  document.addEventListener('click', function (event) {
    var link = event.target && event.target.closest ? event.target.closest('a') : null;
    if (!link || link.target !== '_blank') return;
    var href = link.href;
    if (!href || !/^(https?:\/\/|mailto:|tel:)/.test(href)) return;
    event.preventDefault();
    window.__TOVRIK__.invoke('plugin:shell|open', { path: href });
  }, true);
})();)JS";

// alert and confirm become native dialogs.
constexpr const char* kDialogScript = R"JS((function () {
  window.alert = function (message) {
    window.__TOVRIK__.invoke('plugin:dialog|message', { message: String(message) });
  };
  window.confirm = function (message) {
    return window.__TOVRIK__.invoke('plugin:dialog|confirm', { message: String(message) });
  };
})();)JS";

}  // namespace

Plugin shell_plugin() { return make("shell", kShellScript); }
Plugin fs_plugin() { return make("fs", ""); }
Plugin dialog_plugin() { return make("dialog", kDialogScript); }
Plugin store_plugin() { return make("store", ""); }

}  // namespace tovrik::platform
