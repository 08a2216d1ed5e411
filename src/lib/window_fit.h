#pragma once
// Keeps a window inside the work area of the monitor it is on: shrinks it
// where it is too large (never enlarges it), sets its minimum size and
// centres it. Everything here is in physical pixels.
#include <cstdint>

#include "platform/result.h"
#include "platform/window.h"

namespace tovrik::lib {

struct WindowFitPlan {
  uint32_t width = 0;       // new inner width
  uint32_t height = 0;      // new inner height
  uint32_t min_width = 0;   // new minimum inner width
  uint32_t min_height = 0;  // new minimum inner height
  int32_t x = 0;            // new outer x: left edge of the frame
  int32_t y = 0;            // new outer y: top edge of the frame
  bool operator==(const WindowFitPlan&) const = default;
};

// Nearest integer, halves away from zero, clamped into the unsigned 32-bit
// range; NaN gives 0.
uint32_t to_u32(double value);

// Pure: cannot fail, whatever the inputs.
WindowFitPlan plan_window_fit(const platform::WorkArea& work_area, double scale_factor, uint32_t inner_width,
                              uint32_t inner_height, uint32_t outer_width, uint32_t outer_height);

// Asks the window about itself and its monitor, then sets the minimum size,
// the size (only where it changes) and the position. Stops at the first
// failed window operation and returns its error; nothing is undone. A
// maximized or full-screen window, or one with no known monitor, is left
// alone.
platform::Status fit_window_to_monitor(platform::Window& window);

}  // namespace tovrik::lib
