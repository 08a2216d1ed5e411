/*
 * Computes the usable area of one monitor by cutting away the bands that panels reserve along the
 * screen edges (struts), then clamping it by the desktop's own work area where that area lies
 * deeper than every strut. The remaining functions read the raw 32-bit value lists into a current
 * desktop, a per-desktop work area and a Strut.
 */
#include "platform/struts.h"

#include <algorithm>
#include <limits>

namespace tovrik::platform {
namespace {

// Half-open intervals [a0, a1) and [b0, b1) share at least one pixel.
bool overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) { return a0 < a1 && b0 < b1 && a0 < b1 && b0 < a1; }

// int64_t keeps 0xFFFFFFFF + 1 from wrapping, turning an inclusive end into an exclusive one.
int64_t past(uint32_t last) { return int64_t{last} + 1; }

}  // namespace

// An empty list counts as desktop 0.
uint32_t current_desktop(std::span<const uint32_t> values) { return values.empty() ? 0 : values[0]; }

bool on_desktop(std::span<const uint32_t> values, uint32_t desktop) {
  constexpr uint32_t kEveryDesktop = 0xFFFFFFFF;
  if (values.empty()) return true;  // no desktop of its own: shown on each
  return values[0] == desktop || values[0] == kEveryDesktop;
}

std::optional<WorkArea> desktop_work_area(std::span<const uint32_t> values, uint32_t desktop) {
  // Four values per desktop: eight values cover desktops 0 and 1, so asking for desktop 2 gives
  // nothing.
  if (desktop >= values.size() / 4) return std::nullopt;
  std::span<const uint32_t, 4> v = values.subspan(size_t{desktop} * 4).first<4>();
  return WorkArea{{saturate_i32(v[0]), saturate_i32(v[1])}, {v[2], v[3]}};
}

std::optional<Strut> strut_from_values(std::span<const uint32_t> values, bool partial) {
  if (partial) {
    // Fewer values than the form needs yields no strut.
    if (values.size() < 12) return std::nullopt;
    const auto& v = values;
    return Strut{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  }
  if (values.size() < 4) return std::nullopt;
  constexpr uint32_t kAll = std::numeric_limits<uint32_t>::max();
  // A plain strut has no start and end values, so each band spans its whole edge, from 0 to the
  // largest value.
  return Strut{values[0], values[1], values[2], values[3], 0, kAll, 0, kAll, 0, kAll, 0, kAll};
}

WorkArea work_area_within(const WorkArea& monitor, PhysicalSize screen, std::span<const Strut> struts,
                          const std::optional<WorkArea>& desktop) {
  const int64_t mx0 = monitor.position.x, my0 = monitor.position.y;
  const int64_t mx1 = mx0 + monitor.size.width, my1 = my0 + monitor.size.height;
  const int64_t sw = screen.width, sh = screen.height;
  int64_t x0 = mx0, y0 = my0, x1 = mx1, y1 = my1;

  // Example: a monitor at x 1920 to 3840 on a screen 3840 wide with a right strut of 30 gets x1 =
  // 3810; the same strut misses a monitor at 0 to 1920 and is ignored. A band whose inner edge
  // reaches past the monitor's far side is skipped.
  for (const Strut& s : struts) {
    // Each band runs from its screen edge to its inner edge `e`; it counts
    // where it meets the monitor and its inner edge falls inside it.
    if (int64_t e = s.left; overlap(0, e, mx0, mx1) && overlap(s.left_start_y, past(s.left_end_y), my0, my1) &&
                            e < mx1) {
      x0 = std::max(x0, e);
    }
    if (int64_t e = sw - s.right; overlap(e, sw, mx0, mx1) &&
                                  overlap(s.right_start_y, past(s.right_end_y), my0, my1) && e > mx0) {
      x1 = std::min(x1, e);
    }
    if (int64_t e = s.top; overlap(0, e, my0, my1) && overlap(s.top_start_x, past(s.top_end_x), mx0, mx1) &&
                           e < my1) {
      y0 = std::max(y0, e);
    }
    if (int64_t e = sh - s.bottom; overlap(e, sh, my0, my1) &&
                                   overlap(s.bottom_start_x, past(s.bottom_end_x), mx0, mx1) && e > my0) {
      y1 = std::min(y1, e);
    }
  }

  // Each side moves only where the desktop area is deeper than every strut on that edge: with a
  // deepest left strut of 40, a desktop x of 60 raises x0 to at least 60, while 40 changes
  // nothing.
  if (desktop) {
    uint32_t deepest_left = 0, deepest_right = 0, deepest_top = 0, deepest_bottom = 0;
    for (const Strut& s : struts) {
      deepest_left = std::max(deepest_left, s.left);
      deepest_right = std::max(deepest_right, s.right);
      deepest_top = std::max(deepest_top, s.top);
      deepest_bottom = std::max(deepest_bottom, s.bottom);
    }
    const int64_t dx0 = desktop->position.x, dy0 = desktop->position.y;
    const int64_t dx1 = dx0 + desktop->size.width, dy1 = dy0 + desktop->size.height;
    if (dx0 > deepest_left) x0 = std::max(x0, dx0);
    if (sw - dx1 > deepest_right) x1 = std::min(x1, dx1);
    if (dy0 > deepest_top) y0 = std::max(y0, dy0);
    if (sh - dy1 > deepest_bottom) y1 = std::min(y1, dy1);
  }

  // Bars on opposite edges that together leave nothing give an empty area.
  return WorkArea{{static_cast<int32_t>(x0), static_cast<int32_t>(y0)},
                  {static_cast<uint32_t>(std::max<int64_t>(x1 - x0, 0)),
                   static_cast<uint32_t>(std::max<int64_t>(y1 - y0, 0))}};
}

}  // namespace tovrik::platform
