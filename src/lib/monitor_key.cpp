/*
 * Reduces a monitor to a comparable key made of its work-area rectangle and its exact scale-factor
 * bits. It finds that key for a window's current monitor, falling back to the primary monitor.
 */
#include "src/lib/monitor_key.h"

#include <bit>

namespace tovrik::lib {

MonitorKey monitor_key(const platform::Monitor& monitor) {
  const platform::WorkArea& area = monitor.work_area;
  return MonitorKey{area.position.x, area.position.y, area.size.width, area.size.height,
                    std::bit_cast<uint64_t>(monitor.scale_factor)};
}

std::optional<MonitorKey> current_monitor_key(const platform::Window& window) {
  // A failed query and an empty answer both fall through to the next choice.
  if (auto current = window.current_monitor(); current && current.value()) return monitor_key(*current.value());
  if (auto primary = window.primary_monitor(); primary && primary.value()) return monitor_key(*primary.value());
  return std::nullopt;
}

}  // namespace tovrik::lib
