/*
 * Tests the window fit at three levels: plan_window_fit, to_u32 and fit_window_to_monitor.
 * plan_window_fit takes a work area, a scale factor and the window's inner and outer sizes and
 * gives a size, a minimum size and an outer position; it is checked against worked cases and
 * against bounds over a grid. to_u32 is checked for rounding and clamping. fit_window_to_monitor
 * queries a FakeWindow, plans and applies the plan, and it is judged by the window's recorded
 * calls. The worked plans keep a margin of 16 times the scale and a cap of 90 % of the work area,
 * scale the 900 x 560 minimum but never above the size, and drop half pixels when centring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "src/lib/window_fit.h"
#include "tests/unit/fit_fake_window.h"

namespace tovrik::lib {
namespace {

using platform::WorkArea;
using testing::FakeWindow;
using testing::monitor;

constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct PlanCase {
  const char* name;
  WorkArea area;
  double scale;
  uint32_t iw, ih, ow, oh;
  WindowFitPlan want;
};

// Gives each parameterised case its name in failure output.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

// Defined in tovrik::lib, the plan's namespace, so googletest finds it by argument-dependent
// lookup when it prints a mismatched plan.
void PrintTo(const WindowFitPlan& p, std::ostream* os) {
  *os << p.width << "x" << p.height << " min " << p.min_width << "x" << p.min_height << " at " << p.x << ","
      << p.y;
}

namespace {

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, MatchesWorkedExample) {
  const PlanCase& c = GetParam();
  EXPECT_EQ(plan_window_fit(c.area, c.scale, c.iw, c.ih, c.ow, c.oh), c.want);
}

// The first example's window: inner 1280 x 800 with a 16 x 39 frame.
const WorkArea kFullHd{{0, 0}, {1920, 1040}};
// The 16 x 39 frame and the 90 % caps of 1728 x 936 leave room for 1280 x 800, so the size stays.
// x = (1920 − 1296) / 2 = 312, and y = (1040 − 839) / 2 = 100.5, which gives 100.
const WindowFitPlan kFullHdPlan{1280, 800, 900, 560, 312, 100};

INSTANTIATE_TEST_SUITE_P(
    Plans, PlanTest,
    ::testing::Values(
        PlanCase{"fits_already_only_centred", kFullHd, 1.0, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"small_laptop_shrinks_to_caps", {{0, 0}, {1366, 728}}, 1.0, 1280, 800, 1296, 839,
                 {1213, 616, 900, 560, 68, 36}},
        PlanCase{"scale_one_and_a_half", {{0, 0}, {1280, 680}}, 1.5, 1920, 1200, 1944, 1259,
                 {1128, 553, 1128, 553, 64, 34}},
        PlanCase{"halves_round_away_from_zero", kFullHd, 1.03125, 1280, 800, 1296, 839,
                 {1280, 800, 928, 578, 312, 100}},
        PlanCase{"scale_zero_counts_as_one", kFullHd, 0.0, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"negative_scale_counts_as_one", kFullHd, -1.0, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"infinite_scale_counts_as_one", kFullHd, kInf, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"minus_infinity_counts_as_one", kFullHd, -kInf, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"nan_scale_counts_as_one", kFullHd, kNaN, 1280, 800, 1296, 839, kFullHdPlan},
        PlanCase{"monitor_left_of_primary", {{-1920, 0}, {1920, 1040}}, 1.0, 1280, 800, 1296, 839,
                 {1280, 800, 900, 560, -1608, 100}},
        PlanCase{"inner_zero_gives_one_by_one", kFullHd, 1.0, 0, 0, 16, 39, {1, 1, 1, 1, 951, 500}},
        PlanCase{"work_area_smaller_than_frame", {{100, 200}, {20, 20}}, 1.0, 1280, 800, 1296, 839,
                 {1, 1, 1, 1, 101, 200}},
        PlanCase{"never_enlarges", kFullHd, 1.0, 400, 300, 416, 339, {400, 300, 400, 300, 752, 350}},
        PlanCase{"only_height_too_large", kFullHd, 1.0, 1000, 1000, 1016, 1039, {1000, 897, 900, 560, 452, 52}},
        // Near the top of the unsigned range nothing wraps.
        PlanCase{"largest_work_area", {{0, 0}, {kMax, kMax}}, 1.0, kMax, kMax, kMax, kMax,
                 {3865470565u, 3865470565u, 900, 560, 214748365, 214748365}},
        PlanCase{"frame_of_the_whole_range", kFullHd, 1.0, 0, 0, kMax, kMax, {1, 1, 1, 1, 0, 0}},
        PlanCase{"margins_together_past_32_bits", kFullHd, 134217728.0, 1280, 800, 1296, 839,
                 {1, 1, 1, 1, 951, 500}},
        PlanCase{"position_clamped_at_signed_range",
                 {{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}, {1000, 1000}}, 1.0,
                 100, 100, 100, 100,
                 {100, 100, 100, 100, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() + 450}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(PlanTest, FrameStaysWithinBoundsOfEveryEdge) {
  // Over a spread of work areas and windows: the outer frame keeps the
  // margin and the 90 % bound, and the minimum never exceeds the size.
  for (uint32_t w : {800u, 1024u, 1366u, 1920u, 2560u, 3840u}) {
    for (uint32_t iw : {640u, 1280u, 1920u, 4000u}) {
      for (double scale : {1.0, 1.25, 2.0}) {
        // The work areas are 16:9 and the windows 8:5, each window with a 2 x 26 frame, and the
        // area sits at a negative x so that offsets from its position are checked.
        const uint32_t h = w * 9 / 16;
        const uint32_t ih = iw * 5 / 8;
        const uint32_t fw = 2, fh = 26;
        WorkArea area{{-500, 40}, {w, h}};
        WindowFitPlan p = plan_window_fit(area, scale, iw, ih, iw + fw, ih + fh);
        // The margin scales with the factor: 16, 20 and 32 pixels at 1, 1.25 and 2.
        const int64_t margin = std::lround(16 * scale);
        SCOPED_TRACE(std::to_string(w) + " " + std::to_string(iw) + " " + std::to_string(scale));
        EXPECT_LE(p.width, iw);
        EXPECT_LE(p.min_width, p.width);
        EXPECT_LE(p.min_height, p.height);
        EXPECT_LE(p.width + fw, w * 9 / 10);
        EXPECT_LE(p.height + fh, h * 9 / 10);
        EXPECT_GE(p.x - area.position.x, margin);
        EXPECT_GE(p.y - area.position.y, margin);
        // Edge distances use 64-bit sums, so the check itself cannot wrap.
        EXPECT_GE(area.position.x + int64_t{w} - (int64_t{p.x} + p.width + fw), margin);
        EXPECT_GE(area.position.y + int64_t{h} - (int64_t{p.y} + p.height + fh), margin);
      }
    }
  }
}

TEST(ToU32Test, RoundsHalvesAwayFromZeroAndClamps) {
  struct Case {
    double in;
    uint32_t want;
  };
  // Positive halves go up, so 577.5 gives 578. Negatives and NaN give 0, while infinity and
  // anything that rounds past 4294967295 give the maximum.
  for (auto [in, want] : std::vector<Case>{{0.5, 1},
                                           {2.5, 3},
                                           {16.5, 17},
                                           {577.5, 578},
                                           {928.125, 928},
                                           {-0.4, 0},
                                           {-16.5, 0},
                                           {kNaN, 0},
                                           {-kInf, 0},
                                           {kInf, kMax},
                                           {4294967294.5, kMax},
                                           {4294967295.4, kMax},
                                           {1e20, kMax}}) {
    EXPECT_EQ(to_u32(in), want) << in;
  }
}

// ---- fit_window_to_monitor against a recording window ----

const std::vector<std::string> kQueries = {"is_maximized", "is_fullscreen", "current_monitor",
                                           "primary_monitor", "inner_size", "outer_size"};

// Appends b to a copy of a, to build the expected call list that follows the six queries.
std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FitWindowTest, SetsMinimumAndPositionButNotAnUnchangedSize) {
  FakeWindow w;
  w.current = monitor(0, 0, 1920, 1040);
  w.primary = monitor(0, 0, 1920, 1040);
  ASSERT_TRUE(fit_window_to_monitor(w));
  // The six queries run in this order, and primary_monitor is asked even when a current monitor is
  // known. The size stays 1280 x 800, so set_inner_size is skipped.
  EXPECT_EQ(w.calls, with(kQueries, {"set_min_inner_size 900x560", "set_outer_position 312,100"}));
}

TEST(FitWindowTest, SetsSizeBetweenMinimumAndPosition) {
  FakeWindow w;
  w.current = monitor(0, 0, 1366, 728);
  // On 1366 x 728 the window shrinks to 1213 x 616, and set_inner_size comes between the minimum
  // and the position.
  ASSERT_TRUE(fit_window_to_monitor(w));
  EXPECT_EQ(w.calls, with(kQueries, {"set_min_inner_size 900x560", "set_inner_size 1213x616",
                                     "set_outer_position 68,36"}));
}

TEST(FitWindowTest, SetsSizeWhenOnlyOneSideChanges) {
  FakeWindow w;
  w.current = monitor(0, 0, 1920, 1040);
  w.inner = {1000, 1000};
  w.outer = {1016, 1039};
  ASSERT_TRUE(fit_window_to_monitor(w));
  // Width 1000 already fits, while the height is cut to 936 − 39 = 897; one changed side is enough
  // to call set_inner_size.
  EXPECT_EQ(w.changes(), (std::vector<std::string>{"set_min_inner_size 900x560", "set_inner_size 1000x897",
                                                    "set_outer_position 452,52"}));
}

TEST(FitWindowTest, CurrentMonitorWinsOverPrimaryAndPrimaryStandsIn) {
  FakeWindow w;
  w.current = monitor(-1920, 0, 1920, 1040);
  w.primary = monitor(0, 0, 1366, 728);
  ASSERT_TRUE(fit_window_to_monitor(w));
  // The window is centred on the current monitor, which is 1920 wide at x = −1920, so the
  // primary's smaller area is not used.
  EXPECT_EQ(w.changes().back(), "set_outer_position -1608,100");

  FakeWindow v;
  v.primary = monitor(0, 0, 1366, 728);
  ASSERT_TRUE(fit_window_to_monitor(v));
  EXPECT_EQ(v.changes().back(), "set_outer_position 68,36");
}

TEST(FitWindowTest, UsesTheMonitorsScaleFactor) {
  FakeWindow w;
  w.current = monitor(0, 0, 1280, 680, 1.5);
  w.inner = {1920, 1200};
  w.outer = {1944, 1259};
  ASSERT_TRUE(fit_window_to_monitor(w));
  // The scale comes from the monitor record: 1.5 gives the worked plan where the minimum is cut
  // down to the size.
  EXPECT_EQ(w.changes(), (std::vector<std::string>{"set_min_inner_size 1128x553", "set_inner_size 1128x553",
                                                    "set_outer_position 64,34"}));
}

TEST(FitWindowTest, LeavesMaximizedFullScreenAndMonitorlessWindowsAlone) {
  // Maximized and full-screen windows stop the fit with success before any monitor is asked. A
  // window with neither monitor stops after the two monitor queries, also with success.
  FakeWindow maximized;
  maximized.maximized = true;
  maximized.current = monitor(0, 0, 1366, 728);
  EXPECT_TRUE(fit_window_to_monitor(maximized));
  EXPECT_EQ(maximized.calls, (std::vector<std::string>{"is_maximized"}));

  FakeWindow fullscreen;
  fullscreen.fullscreen = true;
  fullscreen.current = monitor(0, 0, 1366, 728);
  EXPECT_TRUE(fit_window_to_monitor(fullscreen));
  EXPECT_EQ(fullscreen.calls, (std::vector<std::string>{"is_maximized", "is_fullscreen"}));

  FakeWindow nowhere;
  EXPECT_TRUE(fit_window_to_monitor(nowhere));
  EXPECT_EQ(nowhere.calls,
            (std::vector<std::string>{"is_maximized", "is_fullscreen", "current_monitor", "primary_monitor"}));
}

TEST(FitWindowTest, StopsAtTheFirstFailureAndPassesItsErrorOn) {
  // On the small work area every operation is reached, so each can fail.
  const std::vector<std::string> all = with(
      kQueries, {"set_min_inner_size 900x560", "set_inner_size 1213x616", "set_outer_position 68,36"});
  // Each of the nine operations fails in turn on the small work area, where all nine are reached.
  for (const std::string op : {"is_maximized", "is_fullscreen", "current_monitor", "primary_monitor", "inner_size",
                               "outer_size", "set_min_inner_size", "set_inner_size", "set_outer_position"}) {
    SCOPED_TRACE(op);
    FakeWindow w;
    w.current = monitor(0, 0, 1366, 728);
    w.primary = monitor(0, 0, 1920, 1040);
    w.failing = op;
    platform::Status status = fit_window_to_monitor(w);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text, op + " failed");
    // Everything up to and including the failed call, nothing after it and
    // nothing undone.
    ASSERT_FALSE(w.calls.empty());
    EXPECT_EQ(w.calls.back().rfind(op, 0), 0u);
    // Comparing with the head of all of the same length ties each failure to its place in the
    // fixed call order.
    EXPECT_EQ(w.calls, std::vector<std::string>(all.begin(), all.begin() + static_cast<long>(w.calls.size())));
  }
}

TEST(FitWindowTest, PrimaryMonitorErrorCountsEvenWithAKnownCurrentMonitor) {
  FakeWindow w;
  w.current = monitor(0, 0, 1366, 728);
  w.failing = "primary_monitor";
  // The primary monitor is queried, and its error returned, even though the current monitor alone
  // would be enough, so nothing gets changed.
  platform::Status status = fit_window_to_monitor(w);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "primary_monitor failed");
  EXPECT_TRUE(w.changes().empty());
}

TEST(FitWindowTest, SecondFitInARowRepeatsMinimumAndPositionOnly) {
  FakeWindow w;
  w.current = monitor(0, 0, 1366, 728);
  ASSERT_TRUE(fit_window_to_monitor(w));
  w.calls.clear();
  // The first fit left the fake at 1213 x 616, which the second plan asks for again, so only the
  // minimum and the position are set.
  ASSERT_TRUE(fit_window_to_monitor(w));
  EXPECT_EQ(w.changes(), (std::vector<std::string>{"set_min_inner_size 900x560", "set_outer_position 68,36"}));
}

}  // namespace
}  // namespace tovrik::lib
