#pragma once
// The identity of a window's monitor as far as the fit is concerned: its
// work area and its scale factor.
#include <cstdint>
#include <optional>

#include "platform/window.h"

namespace tovrik::lib {

struct MonitorKey {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The scale factor's bit pattern, so that equality is exact (and NaN
  // equals itself).
  uint64_t scale_factor_bits = 0;
  bool operator==(const MonitorKey&) const = default;
};

MonitorKey monitor_key(const platform::Monitor& monitor);

// The window's current monitor, else the primary monitor, else none. A failed
// query counts as no monitor; this never fails.
std::optional<MonitorKey> current_monitor_key(const platform::Window& window);

}  // namespace tovrik::lib
