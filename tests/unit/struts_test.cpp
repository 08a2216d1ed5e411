#include "platform/struts.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tovrik::platform {

void PrintTo(const WorkArea& a, std::ostream* os) {
  *os << a.size.width << "x" << a.size.height << "+" << a.position.x << "+" << a.position.y;
}

namespace {

// A strut as a bar publishes it: the property's values, partial or plain.
struct Published {
  bool partial;
  std::vector<uint32_t> values;
};

Published partial(std::vector<uint32_t> v) { return {true, std::move(v)}; }
Published plain(std::vector<uint32_t> v) { return {false, std::move(v)}; }

struct StrutCase {
  const char* name;
  PhysicalSize screen;
  std::vector<WorkArea> monitors;
  std::vector<Published> struts;
  std::vector<WorkArea> want;  // one per monitor
  std::optional<WorkArea> desktop = std::nullopt;  // the manager's one rectangle, where it publishes it
};

void PrintTo(const StrutCase& c, std::ostream* os) { *os << c.name; }

class StrutTest : public ::testing::TestWithParam<StrutCase> {};

TEST_P(StrutTest, EachMonitorLosesOnlyWhatItsBarsReserve) {
  const StrutCase& c = GetParam();
  std::vector<Strut> struts;
  for (const auto& p : c.struts) {
    auto s = strut_from_values(p.values, p.partial);
    ASSERT_TRUE(s) << "strut " << struts.size();
    struts.push_back(*s);
  }
  for (size_t i = 0; i < c.monitors.size(); ++i) {
    EXPECT_EQ(work_area_within(c.monitors[i], c.screen, struts, c.desktop), c.want[i]) << "monitor " << i;
  }
}

constexpr uint32_t kLast = 1919;  // last column of a 1920-wide screen
const WorkArea kHd{{0, 0}, {1920, 1080}};
// Side by side: a full-HD monitor and a shorter 1280 x 720 one right of it.
const PhysicalSize kWide{3200, 1080};
const WorkArea kRight{{1920, 0}, {1280, 720}};
// Stacked: full HD on top, 1280 x 720 below it.
const PhysicalSize kTall{1920, 1800};
const WorkArea kBelow{{0, 1080}, {1280, 720}};

INSTANTIATE_TEST_SUITE_P(
    Layouts, StrutTest,
    ::testing::Values(
        StrutCase{"no_bars", {1920, 1080}, {kHd}, {}, {kHd}},
        StrutCase{"bar_on_the_left", {1920, 1080}, {kHd},
                  {partial({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})}, {{{48, 0}, {1872, 1080}}}},
        StrutCase{"bar_on_the_right", {1920, 1080}, {kHd},
                  {partial({0, 30, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})}, {{{0, 0}, {1890, 1080}}}},
        StrutCase{"bar_on_the_top", {1920, 1080}, {kHd},
                  {partial({0, 0, 28, 0, 0, 0, 0, 0, 0, kLast, 0, 0})}, {{{0, 28}, {1920, 1052}}}},
        StrutCase{"bar_on_the_bottom", {1920, 1080}, {kHd},
                  {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, kLast})}, {{{0, 0}, {1920, 1040}}}},
        StrutCase{"bars_on_all_edges_plain", {1920, 1080}, {kHd}, {plain({48, 30, 28, 40})},
                  {{{48, 28}, {1842, 1012}}}},
        // A short bar still takes its edge's whole width from the rectangle.
        StrutCase{"partial_bar_over_part_of_an_edge", {1920, 1080}, {kHd},
                  {partial({0, 0, 28, 0, 0, 0, 0, 0, 600, 899, 0, 0})}, {{{0, 28}, {1920, 1052}}}},
        // A bar along the bottom of the shorter monitor lies 360 pixels above
        // the screen's edge: its partial strut covers only that monitor.
        StrutCase{"bar_on_the_shorter_monitor_side_by_side", kWide, {kHd, kRight},
                  {partial({0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1920, 3199})},
                  {kHd, {{1920, 0}, {1280, 680}}}},
        // The same bar as a plain strut claims the whole bottom edge.
        StrutCase{"plain_strut_covers_every_monitor_along_its_edge", kWide, {kHd, kRight},
                  {plain({0, 0, 0, 400})}, {{{0, 0}, {1920, 680}}, {{1920, 0}, {1280, 680}}}},
        StrutCase{"partial_ranges_beside_a_monitor_miss_it", kWide, {kHd, kRight},
                  {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, kLast}),
                   partial({0, 0, 28, 0, 0, 0, 0, 0, 0, kLast, 0, 0})},
                  {{{0, 28}, {1920, 1012}}, kRight}},
        StrutCase{"stacked_bars_on_the_lower_monitor", kTall, {kHd, kBelow},
                  {partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1279}),
                   partial({48, 0, 0, 0, 1080, 1799, 0, 0, 0, 0, 0, 0})},
                  {kHd, {{48, 1080}, {1232, 680}}}},
        // The upper monitor is wider: its right-hand bar misses the lower one.
        StrutCase{"stacked_bar_on_the_wider_upper_monitor", kTall, {kHd, kBelow},
                  {partial({0, 30, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})}, {{{0, 0}, {1890, 1080}}, kBelow}},
        StrutCase{"stacked_bar_on_the_right_of_the_lower_monitor", kTall, {kHd, {{0, 1080}, {1920, 720}}},
                  {partial({0, 30, 0, 0, 0, 0, 1080, 1799, 0, 0, 0, 0})}, {kHd, {{0, 1080}, {1890, 720}}}},
        // The last pixel of a stretch counts: this bar's reaches one row into
        // the lower monitor.
        StrutCase{"stretch_ending_on_a_monitors_first_row", kTall, {kHd, kBelow},
                  {partial({48, 0, 0, 0, 0, 1080, 0, 0, 0, 0, 0, 0})},
                  {{{48, 0}, {1872, 1080}}, {{48, 1080}, {1232, 720}}}},
        // Bars on the edges where two monitors meet: measured from the
        // screen's edge, each band spans the whole neighbour, which keeps
        // its area.
        StrutCase{"bar_between_on_the_left_edge_of_the_right_monitor", {3840, 1080},
                  {kHd, {{1920, 0}, {1920, 1080}}}, {partial({1968, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
                  {kHd, {{1968, 0}, {1872, 1080}}}},
        StrutCase{"bar_between_on_the_right_edge_of_the_left_monitor", {3840, 1080},
                  {kHd, {{1920, 0}, {1920, 1080}}}, {partial({0, 1968, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})},
                  {{{0, 0}, {1872, 1080}}, {{1920, 0}, {1920, 1080}}}},
        StrutCase{"bar_between_on_the_top_edge_of_the_lower_monitor", kTall, {kHd, kBelow},
                  {partial({0, 0, 1112, 0, 0, 0, 0, 0, 0, 1279, 0, 0})}, {kHd, {{0, 1112}, {1280, 688}}}},
        StrutCase{"bar_between_on_the_bottom_edge_of_the_upper_monitor", kTall, {kHd, kBelow},
                  {partial({0, 0, 0, 760, 0, 0, 0, 0, 0, 0, 0, kLast})}, {{{0, 0}, {1920, 1040}}, kBelow}},
        // The desktop's rectangle: where it leaves out more than any bar,
        // the manager keeps that band on every monitor along the edge.
        StrutCase{"manager_margin_along_the_top_of_both_monitors", kWide, {kHd, kRight}, {},
                  {{{0, 100}, {1920, 980}}, {{1920, 100}, {1280, 620}}}, WorkArea{{0, 100}, {3200, 980}}},
        StrutCase{"manager_margins_on_every_edge", {1920, 1080}, {kHd}, {},
                  {{{10, 20}, {1870, 1020}}}, WorkArea{{10, 20}, {1870, 1020}}},
        // Where the bars explain the rectangle, each counts on its own
        // monitor only: the bar on the shorter monitor spares the other.
        StrutCase{"desktop_rectangle_cut_by_a_bar_on_one_monitor", kWide, {kHd, kRight},
                  {partial({0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1920, 3199})},
                  {kHd, {{1920, 0}, {1280, 680}}}, WorkArea{{0, 0}, {3200, 680}}},
        StrutCase{"desktop_rectangle_cut_by_bars_and_a_manager_margin", kWide, {kHd, kRight},
                  {partial({0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 1920, 3199}),
                   partial({48, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
                  {{{48, 100}, {1872, 980}}, {{1920, 100}, {1280, 580}}}, WorkArea{{48, 100}, {3152, 580}}},
        StrutCase{"stacked_desktop_rectangle_cut_by_the_upper_bar", kTall, {kHd, kBelow},
                  {partial({0, 30, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})}, {{{0, 0}, {1890, 1080}}, kBelow},
                  WorkArea{{0, 0}, {1890, 1800}}},
        // A band that lies wholly on the upper monitor leaves the lower one.
        StrutCase{"stacked_manager_margin_on_the_top_edge", kTall, {kHd, kBelow}, {},
                  {{{0, 100}, {1920, 980}}, kBelow}, WorkArea{{0, 100}, {1920, 1700}}}));

TEST(StrutTest, TooFewValuesAreNoStrut) {
  const std::vector<uint32_t> eleven(11, 5), three(3, 5);
  EXPECT_FALSE(strut_from_values(eleven, true));
  EXPECT_FALSE(strut_from_values(three, false));
}

// A bar's _NET_WM_DESKTOP against the desktop shown now.
struct OnDesktopCase {
  const char* name;
  std::vector<uint32_t> values;
  uint32_t current;
  bool want;
};

void PrintTo(const OnDesktopCase& c, std::ostream* os) { *os << c.name; }

class OnDesktopTest : public ::testing::TestWithParam<OnDesktopCase> {};

TEST_P(OnDesktopTest, ABarReservesSpaceOnlyWhereItIsShown) {
  const OnDesktopCase& c = GetParam();
  EXPECT_EQ(on_desktop(c.values, c.current), c.want);
}

INSTANTIATE_TEST_SUITE_P(Bars, OnDesktopTest,
                         ::testing::Values(OnDesktopCase{"on_the_current_desktop", {1}, 1, true},
                                           OnDesktopCase{"on_another_desktop", {0}, 1, false},
                                           OnDesktopCase{"on_a_desktop_past_the_current", {2}, 1, false},
                                           // As most panels set it.
                                           OnDesktopCase{"on_every_desktop", {0xFFFFFFFF}, 1, true},
                                           OnDesktopCase{"of_no_desktop", {}, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// _NET_WORKAREA with two desktops, in an array that goes on past it: a read
// beyond the property's values meets rectangles that no desktop has.
constexpr uint32_t kAreasAndBeyond[] = {0,    0,    1920, 1040,   // the first desktop
                                        0,    60,   1920, 1020,   // the second
                                        7001, 7002, 7003, 7004,   // past the property's end
                                        7005, 7006, 7007, 7008};

struct DesktopAreaCase {
  const char* name;
  size_t count;  // how many of the values above the property holds
  uint32_t desktop;
  std::optional<WorkArea> want;
};

void PrintTo(const DesktopAreaCase& c, std::ostream* os) { *os << c.name; }

class DesktopAreaTest : public ::testing::TestWithParam<DesktopAreaCase> {};

TEST_P(DesktopAreaTest, ReadsOnlyTheDesktopsOwnFourValues) {
  const DesktopAreaCase& c = GetParam();
  const std::span<const uint32_t> property = std::span{kAreasAndBeyond}.first(c.count);
  EXPECT_EQ(desktop_work_area(property, c.desktop), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, DesktopAreaTest,
    ::testing::Values(DesktopAreaCase{"first_desktop", 8, 0, WorkArea{{0, 0}, {1920, 1040}}},
                      DesktopAreaCase{"second_desktop", 8, 1, WorkArea{{0, 60}, {1920, 1020}}},
                      DesktopAreaCase{"desktop_one_past_the_last", 8, 2, std::nullopt},
                      DesktopAreaCase{"every_desktop_index", 8, 0xFFFFFFFF, std::nullopt},
                      // Values left over after the last whole rectangle are
                      // no desktop's.
                      DesktopAreaCase{"trailing_partial_rectangle", 10, 2, std::nullopt},
                      DesktopAreaCase{"only_a_partial_rectangle", 3, 0, std::nullopt},
                      DesktopAreaCase{"no_property", 0, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopAreaTest, PositionPastTheSignedRangeIsClampedNotWrapped) {
  const std::vector<uint32_t> values{0x80000000u, 0xFFFFFFFFu, 100, 200};
  EXPECT_EQ(desktop_work_area(values, 0), (WorkArea{{2147483647, 2147483647}, {100, 200}}));
}

TEST(CurrentDesktopTest, FirstValueOrTheFirstDesktopWithoutOne) {
  const std::vector<uint32_t> second{1}, none;
  EXPECT_EQ(current_desktop(second), 1u);
  EXPECT_EQ(current_desktop(none), 0u);
}

}  // namespace
}  // namespace tovrik::platform
