#pragma once
// The shell's window as the host sees it. Every size and position is in
// physical (device) pixels; the GTK layer converts from its logical units.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace tovrik::platform {

// A coordinate past the signed range (no real screen has one) is clamped to
// it rather than wrapped round.
inline int32_t saturate_i32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

// A monitor's usable rectangle (less docked bars) in virtual-screen coordinates.
struct WorkArea {
  PhysicalPosition position;
  PhysicalSize size;
  bool operator==(const WorkArea&) const = default;
};

struct Monitor {
  WorkArea work_area;
  double scale_factor = 1.0;  // physical pixels per logical pixel
};

enum class WindowEventKind {
  Moved,
  Resized,
  ScaleFactorChanged,
  CloseRequested,
  Destroyed,
  Focused,
  DragOver,  // something is dragged into the window
  DragDrop,  // and dropped there
  // The window manager has told the window's frame only after the shell
  // had given an outer size without it: that size was short by the frame,
  // and is right from now on. At most once for each time the shell asks.
  FrameKnown,
};

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::Moved;
  PhysicalPosition position;  // Moved
  PhysicalSize size;          // Resized, ScaleFactorChanged (suggested size)
  double scale_factor = 1.0;  // ScaleFactorChanged
  bool focused = false;       // Focused
  // DragDrop: the dropped items, each a file's local path or else the
  // address or text as the source gave it.
  std::vector<std::string> items;
};

using WindowEventListener = std::function<void(const WindowEvent&)>;

// All calls are made on the user-interface thread.
class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;

  virtual Result<bool> is_maximized() const = 0;
  virtual Result<bool> is_fullscreen() const = 0;
  virtual Result<std::optional<Monitor>> current_monitor() const = 0;
  virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
  virtual Result<PhysicalSize> inner_size() const = 0;
  virtual Result<PhysicalSize> outer_size() const = 0;

  virtual Status set_min_inner_size(PhysicalSize size) = 0;
  virtual Status set_inner_size(PhysicalSize size) = 0;
  virtual Status set_outer_position(PhysicalPosition position) = 0;
  // May hold the window back, unseen, until the window manager has told its
  // frame (FrameKnown), for a short while at most.
  virtual Status show() = 0;

  // The listener is kept with the window and called on the user-interface
  // thread, one event at a time, for every event of this window.
  virtual void on_window_event(WindowEventListener listener) = 0;
};

// What the setup hook receives: the running application, to find its windows.
class App {
 public:
  virtual ~App() = default;
  // The window holding the web view of this label, or null.
  virtual std::shared_ptr<Window> get_webview_window(std::string_view label) = 0;
};

}  // namespace tovrik::platform
