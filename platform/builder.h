#pragma once
// The application builder: plug-ins, the invoke handler, the setup hook and
// the per-start bridge key, consumed when the application is built.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.h"
#include "platform/invoke.h"
#include "platform/result.h"
#include "platform/window.h"

namespace tovrik::platform {

struct Plugin {
  std::string name;
  // Runs in the page before the page's own script; may be empty.
  std::string page_script;
  // Receives "plugin:<name>|<command>" calls that the access check let through.
  std::function<void(Invoke& call, std::string_view command)> handle;
};

using SetupHook = std::function<Status(App& app)>;

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop on the calling thread and ends the process with the
  // loop's exit code when it stops.
  [[noreturn]] virtual void run() = 0;
};

class Builder {
 public:
  // Default settings; draws a fresh bridge key from the operating system.
  static Builder create_default();

  // One plug-in per name: a name registered again moves to the end.
  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);

  const std::vector<Plugin>& plugins() const { return plugins_; }
  const std::string& bridge_key() const { return bridge_key_; }
  InvokeHandler handler() const { return handler_; }

  // Creates no window and shows nothing; that happens when the loop first runs.
  Result<std::unique_ptr<Application>> build(Context context) &&;

 private:
  explicit Builder(std::string key);
  std::string bridge_key_;
  std::vector<Plugin> plugins_;
  InvokeHandler handler_;
  SetupHook setup_;
};

// The shell's default handler takes no call, so every name is "not found".
bool default_invoke_handler(Invoke& call);

}  // namespace tovrik::platform
