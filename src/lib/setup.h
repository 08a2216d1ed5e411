#pragma once
#include <memory>
#include <mutex>
#include <optional>

#include "platform/result.h"
#include "platform/window.h"
#include "src/lib/monitor_key.h"

namespace tovrik::lib {

// What the refit listener keeps between events. The window holds the
// listener, so the listener holds the window weakly rather than keeping it
// alive in a cycle.
struct RefitListenerState {
  explicit RefitListenerState(std::weak_ptr<platform::Window> w, std::optional<MonitorKey> last = std::nullopt)
      : window(std::move(w)), last_monitor(last) {}

  std::weak_ptr<platform::Window> window;
  std::mutex mutex;                         // guards last_monitor only
  std::optional<MonitorKey> last_monitor;  // the monitor seen last
};

// The setup hook: fits the main window to its monitor, keeps it fitted and shows it.
platform::Status setup_main_window(platform::App& app);

// Refits after a scale-factor change, once the window manager has told a
// frame that the last fit went without, and after a move onto a monitor
// with another work area or scale factor. A failed refit is written to
// standard error as one "[window-fit] " line.
void refit_on_window_event(RefitListenerState& state, const platform::WindowEvent& event);

}  // namespace tovrik::lib
