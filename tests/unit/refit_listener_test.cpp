/*
 * Drives setup_main_window and the refit listener it installs against a fake app and a fake
 * window, checking each step by the log of calls the window records. FakeApp hands out its one
 * FakeWindow only when asked for by that window's own name, so setup finds a window only when the
 * name matches the label it asks for. The monitor-key tests fix which monitor a window counts as
 * being on and how keys compare. The setup tests fix the order fit, note monitor, listen, show,
 * and what each failure leaves behind. The parameterized sequences emit events one after another
 * on a window set up on kLeft and check which of them start a new fit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "src/lib/monitor_key.h"
#include "src/lib/setup.h"
#include "tests/unit/fit_fake_window.h"

namespace tovrik::lib {
namespace {

using platform::Monitor;
using platform::WindowEventKind;
using testing::FakeWindow;
using testing::monitor;

class FakeApp final : public platform::App {
 public:
  // Null means the app has no window at all, which the test of setup without a main window relies
  // on.
  std::shared_ptr<FakeWindow> window;
  // Every label passed to get_webview_window, in order, even when nothing is returned, so a test
  // can check setup asks for "main" exactly once.
  std::vector<std::string> asked;
  std::shared_ptr<platform::Window> get_webview_window(std::string_view label) override {
    asked.emplace_back(label);
    // A name mismatch answers null, the same as an app that has no such window.
    if (window && window->name == label) return window;
    return nullptr;
  }
  // Gives the app its main window, on the `current` monitor.
  FakeWindow& main_window_on(const Monitor& current) {
    // Replaces any earlier window, so each test works on a fresh call log and listener list.
    window = std::make_shared<FakeWindow>();
    window->current = current;
    return *window;
  }
};

// kRightSameSize shares kLeft's last two numbers and differs in its first, and kLeftHiDpi only
// adds a scale argument, so each isolates one part of the monitor key.
const Monitor kLeft = monitor(0, 0, 1920, 1040);
const Monitor kRightSameSize = monitor(1920, 0, 1920, 1040);
const Monitor kSmall = monitor(1920, 0, 1280, 680);
const Monitor kLeftHiDpi = monitor(0, 0, 1920, 1040, 1.5);

// ---- current_monitor_key ----

TEST(MonitorKeyTest, CurrentThenPrimaryAndErrorsCountAsNone) {
  // failing names the one platform call the fake window makes fail; the empty string is used where
  // every call succeeds.
  struct Case {
    const char* name;
    std::optional<Monitor> current, primary;
    std::string failing;
    std::optional<MonitorKey> want;
  };
  // Expected keys carry the monitor's four numbers and the scale factor as raw bits, the form
  // monitor_key produces for kLeft and kSmall.
  const MonitorKey left{0, 0, 1920, 1040, 0x3FF0000000000000u};
  const MonitorKey small{1920, 0, 1280, 680, 0x3FF0000000000000u};
  // A failing current_monitor falls back to primary just as an absent one does; once current
  // succeeds primary is not consulted, so its failure is harmless; with no current monitor, a
  // failing primary gives no key rather than an error.
  for (const Case& c : std::vector<Case>{
           {"current", kLeft, kSmall, "", left},
           {"primary_when_no_current", std::nullopt, kSmall, "", small},
           {"primary_when_current_fails", kLeft, kSmall, "current_monitor", small},
           {"current_even_if_primary_would_fail", kLeft, kSmall, "primary_monitor", left},
           {"none", std::nullopt, std::nullopt, "", std::nullopt},
           {"primary_fails_too", std::nullopt, kSmall, "primary_monitor", std::nullopt},
       }) {
    FakeWindow w;
    w.current = c.current;
    w.primary = c.primary;
    w.failing = c.failing;
    EXPECT_EQ(current_monitor_key(w), c.want) << c.name;
  }
}

// Keys compare the scale's bit pattern, not its double value: 0.0 and -0.0 are equal as doubles
// but give different keys, while NaN, unequal to itself as a double, gives equal keys.
TEST(MonitorKeyTest, ScaleFactorIsComparedByItsBits) {
  EXPECT_NE(monitor_key(monitor(0, 0, 10, 10, 0.0)), monitor_key(monitor(0, 0, 10, 10, -0.0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(monitor_key(monitor(0, 0, 10, 10, nan)), monitor_key(monitor(0, 0, 10, 10, nan)));
  EXPECT_NE(monitor_key(kLeft), monitor_key(kLeftHiDpi));
}

// ---- setup_main_window ----

const std::vector<std::string> kFitOnLeft = {
    "is_maximized", "is_fullscreen",   "current_monitor", "primary_monitor", "inner_size", "outer_size",
    "set_min_inner_size 900x560", "set_outer_position 312,100"};

// After the full fit log, setup reads current_monitor once more to note the key, then registers
// the event listener, and shows the window only last.
TEST(SetupTest, FitsThenNotesMonitorThenListensThenShows) {
  FakeApp app;
  app.main_window_on(kLeft);
  ASSERT_TRUE(setup_main_window(app));
  EXPECT_EQ(app.asked, (std::vector<std::string>{"main"}));
  std::vector<std::string> want = kFitOnLeft;
  want.insert(want.end(), {"current_monitor", "on_window_event", "show"});
  EXPECT_EQ(app.window->calls, want);
}

// Both with no window and with a window named other than "main" setup reports success; the second
// case also checks that window's call log stays empty.
TEST(SetupTest, WithoutAMainWindowDoesNothing) {
  FakeApp app;
  EXPECT_TRUE(setup_main_window(app));

  app.window = std::make_shared<FakeWindow>();
  app.window->name = "other";
  app.window->current = kLeft;
  EXPECT_TRUE(setup_main_window(app));
  EXPECT_TRUE(app.window->calls.empty());
}

// A failing fit step returns its error at once: the log stops exactly at the failing call, no
// listener is registered and show is never reached.
TEST(SetupTest, FailedFitLeavesTheWindowHiddenAndUnwatched) {
  FakeApp app;
  app.main_window_on(kLeft);
  app.window->failing = "set_outer_position";
  platform::Status status = setup_main_window(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "set_outer_position failed");
  EXPECT_EQ(app.window->calls, kFitOnLeft);
  EXPECT_TRUE(app.window->listeners.empty());
}

// A failing show comes after the listener is registered, so the listener stays even though setup
// returns the error.
TEST(SetupTest, FailedShowIsReturnedWithTheListenerInPlace) {
  FakeApp app;
  app.main_window_on(kLeft);
  app.window->failing = "show";
  platform::Status status = setup_main_window(app);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "show failed");
  EXPECT_EQ(app.window->listeners.size(), 1u);
}

// With neither current nor primary monitor, setup still succeeds, registers one listener and
// shows; changes() holds only show, so no size or position was set.
TEST(SetupTest, NoMonitorAtAllStillShowsTheWindow) {
  FakeApp app;
  app.window = std::make_shared<FakeWindow>();
  ASSERT_TRUE(setup_main_window(app));
  EXPECT_EQ(app.window->changes(), (std::vector<std::string>{"show"}));
  EXPECT_EQ(app.window->listeners.size(), 1u);
}

// ---- refit_on_window_event: sequences of events after a setup on kLeft ----

// Before an event: what the window's monitor is from then on; kKeep leaves it.
struct Step {
  // Left and LeftHiDpi set primary as well as current, and Nowhere clears both, so no monitor key
  // can be found at all.
  enum class Where { Keep, Left, RightSameSize, Small, LeftHiDpi, Nowhere } where;
  WindowEventKind event;
  // Whether this event is expected to run a fit.
  bool refit;
};
using W = Step::Where;
using K = WindowEventKind;

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

// Lets gtest print a parameter by its name in failure messages instead of dumping its bytes.
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

class RefitTest : public ::testing::TestWithParam<Sequence> {};

// Setup on kLeft stores kLeft's key, so every sequence starts from that note. Moved and
// ScaleFactorChanged may read the monitor without refitting, so only the other non-refitting
// events must make no call at all.
TEST_P(RefitTest, RefitsOnlyForANewMonitorOrScaleOrALateFrame) {
  FakeApp app;
  FakeWindow& w = app.main_window_on(kLeft);
  w.primary = kLeft;
  ASSERT_TRUE(setup_main_window(app));

  int index = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.where) {
      case W::Keep: break;
      case W::Left: w.current = kLeft; w.primary = kLeft; break;
      case W::RightSameSize: w.current = kRightSameSize; break;
      case W::Small: w.current = kSmall; break;
      case W::LeftHiDpi: w.current = kLeftHiDpi; w.primary = kLeftHiDpi; break;
      case W::Nowhere: w.current = std::nullopt; w.primary = std::nullopt; break;
    }
    // Cleared before each emit so the log holds just this event's calls.
    w.calls.clear();
    w.emit(step.event);
    // A fit is recognised by is_maximized, the first call of every fit log.
    bool refitted = std::count(w.calls.begin(), w.calls.end(), "is_maximized") > 0;
    EXPECT_EQ(refitted, step.refit) << "step " << index;
    if (!step.refit && step.event != K::Moved && step.event != K::ScaleFactorChanged) {
      EXPECT_TRUE(w.calls.empty()) << "step " << index << " should not even ask";
    }
    ++index;
  }
}

// Moving onto kSmall refits and stores its key, so a second move there does nothing and a move
// back to kLeft refits again. A scale event refits every time, even with an unchanged key. A move
// or scale event with no monitor stores the absent key, so coming back to kLeft counts as new and
// refits. Events of other kinds neither fit nor note the monitor, so the final Moved, still on
// kSmall, refits.
const std::vector<Sequence> kSequences = {
        Sequence{"moves_within_the_fitted_monitor", {{W::Keep, K::Moved, false}, {W::Keep, K::Moved, false}}},
        Sequence{"move_onto_another_monitor_refits_once",
                 {{W::Small, K::Moved, true}, {W::Keep, K::Moved, false}, {W::Left, K::Moved, true}}},
        Sequence{"same_size_monitor_elsewhere_refits", {{W::RightSameSize, K::Moved, true}}},
        Sequence{"scale_change_with_same_key_refits_every_time",
                 {{W::Keep, K::ScaleFactorChanged, true}, {W::Keep, K::ScaleFactorChanged, true}}},
        Sequence{"scale_change_stores_the_new_key",
                 {{W::LeftHiDpi, K::ScaleFactorChanged, true}, {W::Keep, K::Moved, false}}},
        Sequence{"move_finding_the_new_scale_first_refits_then_scale_event_too",
                 {{W::LeftHiDpi, K::Moved, true}, {W::Keep, K::ScaleFactorChanged, true}}},
        Sequence{"no_monitor_then_the_same_one_again",
                 {{W::Nowhere, K::Moved, false}, {W::Left, K::Moved, true}, {W::Keep, K::Moved, false}}},
        Sequence{"scale_change_with_no_monitor_still_tries",
                 {{W::Nowhere, K::ScaleFactorChanged, true}, {W::Left, K::Moved, true}}},
        // The last fit went without the frame: refit where the window is,
        // and note the monitor as a scale change does.
        Sequence{"frame_told_late_refits_on_the_same_monitor_and_notes_it",
                 {{W::Keep, K::FrameKnown, true}, {W::Small, K::FrameKnown, true}, {W::Keep, K::Moved, false}}},
        Sequence{"other_events_never_refit_nor_note_the_monitor",
                 {{W::Small, K::Resized, false},
                  {W::Keep, K::Focused, false},
                  {W::Keep, K::CloseRequested, false},
                  {W::Small, K::DragOver, false},
                  {W::Keep, K::DragDrop, false},
                  {W::Keep, K::Destroyed, false},
                  {W::Keep, K::Moved, true}}}};

// Names each instance after its sequence, so a failure reads as the sequence name.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RefitTest, ::testing::ValuesIn(kSequences),
    [](const ::testing::TestParamInfo<Sequence>& info) { return std::string(info.param.name); });

// The refit onto kSmall already stored kSmall's key, so the Moved its own position change raises
// only reads current_monitor and never fits again.
TEST(RefitTest, RefitMovesWithinTheMonitorWithoutLooping) {
  FakeApp app;
  FakeWindow& w = app.main_window_on(kLeft);
  ASSERT_TRUE(setup_main_window(app));
  w.current = kSmall;
  w.emit(K::Moved);
  w.calls.clear();
  w.emit(K::Moved);  // the event that the refit's position change brings
  EXPECT_EQ(w.calls, (std::vector<std::string>{"current_monitor"}));
}

// Each failed refit writes one [window-fit] line to standard error. The second Moved finds
// kSmall's key stored, so the failed fit still noted the monitor and is not retried;
// ScaleFactorChanged fits regardless and fails again; Resized never fits.
TEST(RefitTest, FailedRefitWritesOneLineEachTimeAndIsNotRetried) {
  FakeApp app;
  FakeWindow& w = app.main_window_on(kLeft);
  ASSERT_TRUE(setup_main_window(app));
  w.failing = "set_outer_position";

  ::testing::internal::CaptureStderr();
  w.current = kSmall;
  w.emit(K::Moved);                // refit fails
  w.emit(K::Moved);                // same monitor: no retry
  w.emit(K::ScaleFactorChanged);   // refit fails again
  w.emit(K::Resized);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[window-fit] set_outer_position failed\n[window-fit] set_outer_position failed\n");
  // What the failed refit had set before its failure stays.
  EXPECT_EQ(w.inner, (platform::PhysicalSize{1136, 573}));
}

// After the test drops its own pointer to the window, a scale event, which otherwise always
// refits, must do nothing and leave last_monitor empty.
TEST(RefitTest, ListenerOutlivingItsWindowDoesNothing) {
  auto window = std::make_shared<FakeWindow>();
  RefitListenerState state(window, std::nullopt);
  window.reset();
  platform::WindowEvent event;
  event.kind = K::ScaleFactorChanged;
  refit_on_window_event(state, event);  // must not touch freed memory
  EXPECT_FALSE(state.last_monitor);
}

}  // namespace
}  // namespace tovrik::lib
