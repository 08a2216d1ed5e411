#pragma once
// Work areas from the struts that docked bars (task bars, panels) publish on
// X11. A strut is measured from an edge of the whole screen, not of a
// monitor, so which monitor it shortens follows from where it lies. All in
// root-window (physical) pixels.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/window.h"

namespace tovrik::platform {

// The layout of _NET_WM_STRUT_PARTIAL: the thickness reserved from each
// edge of the screen, then the stretch of each edge that the bar covers,
// first and last pixel both included.
struct Strut {
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
  uint32_t left_start_y = 0, left_end_y = 0;
  uint32_t right_start_y = 0, right_end_y = 0;
  uint32_t top_start_x = 0, top_end_x = 0;
  uint32_t bottom_start_x = 0, bottom_end_x = 0;
  bool operator==(const Strut&) const = default;
};

// A strut from a property's values: twelve or more for _NET_WM_STRUT_PARTIAL
// (`partial`), four or more for _NET_WM_STRUT, which covers each edge whole.
// Too few values: none.
std::optional<Strut> strut_from_values(std::span<const uint32_t> values, bool partial);

// The desktop shown now, from _NET_CURRENT_DESKTOP's values: the first
// one, or the first desktop where the manager publishes none.
uint32_t current_desktop(std::span<const uint32_t> values);

// Whether a client's _NET_WM_DESKTOP values put it on the given desktop. A
// bar kept on another desktop is hidden with it and reserves nothing on
// this one; one on every desktop (0xFFFFFFFF), or of no desktop at all,
// counts.
bool on_desktop(std::span<const uint32_t> values, uint32_t desktop);

// A desktop's rectangle among _NET_WORKAREA's values, four to each desktop
// in order. None for a desktop past the last whole rectangle; values left
// over after the last whole one belong to no desktop.
std::optional<WorkArea> desktop_work_area(std::span<const uint32_t> values, uint32_t desktop);

// The monitor's area less what the struts reserve on it. A strut that
// would take a monitor's whole width or height belongs to a bar on an inner
// edge of a neighbouring monitor (a screen-edge strut cannot say otherwise)
// and leaves that monitor alone.
//
// `desktop`, where the window manager publishes it, is the desktop's one
// work-area rectangle (_NET_WORKAREA): the screen less every strut, each
// taken along its whole edge, and less the space that the manager keeps
// for itself (its margins), which it publishes nowhere else. Along an edge
// where that rectangle leaves out more than the deepest strut there, the
// band up to it is the manager's, kept on every monitor that reaches into
// it; along the other edges the struts alone count, each on its own monitor.
WorkArea work_area_within(const WorkArea& monitor, PhysicalSize screen, std::span<const Strut> struts,
                          const std::optional<WorkArea>& desktop = std::nullopt);

}  // namespace tovrik::platform
