#include "src/lib/window_fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tovrik::lib {
namespace {

// Logical-pixel constants, turned into physical pixels by the scale factor.
constexpr double kMargin = 16.0;
constexpr double kMinWidth = 900.0;
constexpr double kMinHeight = 560.0;
constexpr double kFallbackScale = 1.0;

constexpr uint64_t kU32Max = std::numeric_limits<uint32_t>::max();

// a - b, or 0 where b is larger. Taken in 64 bits so that operands made of
// two 32-bit values (a frame plus a size, two margins) cannot wrap.
constexpr uint64_t sub_sat(uint64_t a, uint64_t b) { return a >= b ? a - b : 0; }

uint64_t cap(uint32_t extent) { return uint64_t{9} * extent / 10; }

uint32_t largest_inner(uint32_t extent, uint64_t gap, uint32_t frame) {
  uint64_t outer = std::min(sub_sat(extent, gap), cap(extent));
  return static_cast<uint32_t>(std::max<uint64_t>(sub_sat(outer, frame), 1));
}

// Work-area origin plus half the leftover; clamped, since a position far out
// at the edge of the signed range plus a huge leftover would not fit.
int32_t centred(int32_t origin, uint32_t extent, uint32_t frame, uint32_t size) {
  uint64_t leftover = sub_sat(extent, uint64_t{frame} + size);
  int64_t position = int64_t{origin} + static_cast<int64_t>(leftover / 2);
  return static_cast<int32_t>(std::min<int64_t>(position, std::numeric_limits<int32_t>::max()));
}

}  // namespace

uint32_t to_u32(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);  // halves away from zero
  if (rounded <= 0.0) return 0;
  if (rounded >= static_cast<double>(kU32Max)) return static_cast<uint32_t>(kU32Max);
  return static_cast<uint32_t>(rounded);
}

WindowFitPlan plan_window_fit(const platform::WorkArea& work_area, double scale_factor, uint32_t inner_width,
                              uint32_t inner_height, uint32_t outer_width, uint32_t outer_height) {
  const double scale = std::isfinite(scale_factor) && scale_factor > 0.0 ? scale_factor : kFallbackScale;
  const uint64_t gap = uint64_t{2} * to_u32(kMargin * scale);
  const uint32_t frame_w = static_cast<uint32_t>(sub_sat(outer_width, inner_width));
  const uint32_t frame_h = static_cast<uint32_t>(sub_sat(outer_height, inner_height));
  const uint32_t area_w = work_area.size.width;
  const uint32_t area_h = work_area.size.height;

  WindowFitPlan plan;
  plan.width = std::max<uint32_t>(std::min(largest_inner(area_w, gap, frame_w), inner_width), 1);
  plan.height = std::max<uint32_t>(std::min(largest_inner(area_h, gap, frame_h), inner_height), 1);
  plan.min_width = std::min(plan.width, to_u32(kMinWidth * scale));
  plan.min_height = std::min(plan.height, to_u32(kMinHeight * scale));
  plan.x = centred(work_area.position.x, area_w, frame_w, plan.width);
  plan.y = centred(work_area.position.y, area_h, frame_h, plan.height);
  return plan;
}

platform::Status fit_window_to_monitor(platform::Window& window) {
  auto maximized = window.is_maximized();
  if (!maximized) return maximized.error();
  if (maximized.value()) return platform::success();

  auto fullscreen = window.is_fullscreen();
  if (!fullscreen) return fullscreen.error();
  if (fullscreen.value()) return platform::success();

  auto current = window.current_monitor();
  if (!current) return current.error();
  // Asked even when the current monitor is known, and its error counts then too.
  auto primary = window.primary_monitor();
  if (!primary) return primary.error();

  const std::optional<platform::Monitor>& monitor = current.value() ? current.value() : primary.value();
  if (!monitor) return platform::success();

  auto inner = window.inner_size();
  if (!inner) return inner.error();
  auto outer = window.outer_size();
  if (!outer) return outer.error();

  const platform::PhysicalSize& is = inner.value();
  const platform::PhysicalSize& os = outer.value();
  const WindowFitPlan plan =
      plan_window_fit(monitor->work_area, monitor->scale_factor, is.width, is.height, os.width, os.height);

  if (auto status = window.set_min_inner_size({plan.min_width, plan.min_height}); !status) return status;
  if (plan.width != is.width || plan.height != is.height) {
    if (auto status = window.set_inner_size({plan.width, plan.height}); !status) return status;
  }
  return window.set_outer_position({plan.x, plan.y});
}

}  // namespace tovrik::lib
