#include "src/lib/setup.h"

#include <cstdio>
#include <string>
#include <utility>

#include "src/lib/window_fit.h"

namespace tovrik::lib {

platform::Status setup_main_window(platform::App& app) {
  std::shared_ptr<platform::Window> window = app.get_webview_window("main");
  if (!window) return platform::success();

  // Fit before showing, so that the user never sees the unfitted window.
  if (auto fitted = fit_window_to_monitor(*window); !fitted) return fitted;

  auto state = std::make_shared<RefitListenerState>(window, current_monitor_key(*window));
  window->on_window_event([state](const platform::WindowEvent& event) { refit_on_window_event(*state, event); });

  return window->show();
}

void refit_on_window_event(RefitListenerState& state, const platform::WindowEvent& event) {
  // A new scale, and a frame that the last fit went without, make that fit
  // wrong where the window stands: those refit on the same monitor too.
  const bool fit_is_stale = event.kind == platform::WindowEventKind::ScaleFactorChanged ||
                            event.kind == platform::WindowEventKind::FrameKnown;
  if (!fit_is_stale && event.kind != platform::WindowEventKind::Moved) return;

  std::shared_ptr<platform::Window> window = state.window.lock();
  if (!window) return;

  // Asked before the lock: the lock is held only to compare and store.
  const std::optional<MonitorKey> key = current_monitor_key(*window);
  bool monitor_changed = false;
  {
    std::lock_guard lock(state.mutex);
    monitor_changed = key && state.last_monitor != key;
    state.last_monitor = key;
  }

  if (!fit_is_stale && !monitor_changed) return;
  if (auto fitted = fit_window_to_monitor(*window); !fitted) {
    // One write, so that the line is never split by other output.
    const std::string line = "[window-fit] " + fitted.error().text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace tovrik::lib
