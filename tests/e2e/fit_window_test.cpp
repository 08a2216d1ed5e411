// The main window's fit on a real X server with one or two monitors, a
// window manager and docked panels: the desktops of desktop.h, each with
// its own servers.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

struct Layout {
  const char* name;
  Screens screens;
  // The work areas that the fit must use: each monitor less its own bars
  // and less the manager's margin.
  Rect primary_area;
  Rect other_area;
  // A size the user gives the window on the primary monitor: larger than
  // a fit would make it, and it stays clear of the monitor's edges when the
  // window stands 20, 30 from the work area's corner.
  int user_width, user_height;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// Where the fit must put a window of the given client size and frame in a
// work area: the frame within 90 % of the area and `margin` from its edges,
// never larger than the client was, centred.
Rect fitted(Rect area, int client_w, int client_h, Extents f, int margin) {
  auto side = [&](int extent, int client, int frame) {
    int outer = std::min(extent - 2 * margin, extent * 9 / 10);
    return std::max(std::min(outer - frame, client), 1);
  };
  Rect r;
  r.width = side(area.width, client_w, f.left + f.right);
  r.height = side(area.height, client_h, f.top + f.bottom);
  r.x = area.x + (area.width - (r.width + f.left + f.right)) / 2;
  r.y = area.y + (area.height - (r.height + f.top + f.bottom)) / 2;
  return r;  // x, y: the frame's corner; width, height: the client's size
}

Rect frame_corner_and_client_size(const Seen& s) {
  return {s.frame_rect.x, s.frame_rect.y, s.client_rect.width, s.client_rect.height};
}

const Rect kFirst{0, 0, kFirstWidth, kFirstHeight};

// Work areas worked out from each layout: the monitor less its own panels
// and less the manager's margin.
const Layout kLayouts[] = {
    {"primary_at_the_origin_with_a_panel",
     {.second_mode = "1280x720", .panels = {{kFirst, Edge::Bottom, 40}}},
     {0, 0, 1368, 728},
     {1368, 0, 1280, 720},
     1200,
     640},
    // The bar along the bottom of the shorter monitor, which is not the
    // primary, must not shorten the primary beside it.
    {"primary_right_of_a_smaller_monitor_with_a_panel",
     {.second_mode = "1920x1080", .primary = "DUMMY1", .panels = {{kFirst, Edge::Bottom, 40}}},
     {1368, 0, 1920, 1080},
     {0, 0, 1368, 728},
     1200,
     960},
    // Stacked, the lower one the primary; each monitor has a bar of its
    // own, which must not reach the other one.
    {"stacked_primary_below_with_a_panel_on_each",
     {.second_mode = "1280x720",
      .placement = "--below",
      .primary = "DUMMY1",
      .panels = {{kFirst, Edge::Left, 48}, {{0, kFirstHeight, 1280, 720}, Edge::Bottom, 40}}},
     {0, 768, 1280, 680},
     {48, 0, 1320, 768},
     1200,
     620},
    // No bar at all: the window manager keeps 100 pixels along the top of
    // the screen for itself and says so only in the desktop's work area.
    // Each monitor loses them.
    {"primary_at_the_origin_beside_a_larger_monitor_under_a_manager_margin",
     {.second_mode = "1920x1080", .manager_top_margin = 100},
     {0, 100, 1368, 668},
     {1368, 100, 1920, 980},
     1260,
     600},
    // The user has switched to the second desktop of two. A bar kept on the
    // first one is hidden here, and the manager leaves its band out of the
    // first desktop's work area only; its margin it keeps on both. The fit
    // uses the current desktop's area: the margin, and nothing for the bar.
    {"primary_at_the_origin_on_the_second_desktop_beside_a_bar_left_on_the_first",
     {.second_mode = "1920x1080",
      .panels = {{kFirst, Edge::Bottom, 40, 0u}},
      .manager_top_margin = 60,
      .desktops = 2,
      .current_desktop = 1},
     {0, 60, 1368, 708},
     {1368, 60, 1920, 1020},
     1260,
     620},
    // A bar on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF), as most panels
    // are: on the second desktop it reserves its band on the primary as on
    // the first, and the larger monitor beside it keeps its whole height.
    {"primary_at_the_origin_on_the_second_desktop_with_a_bar_on_every_desktop",
     {.second_mode = "1920x1080",
      .panels = {{kFirst, Edge::Bottom, 40, 0xFFFFFFFFu}},
      .desktops = 2,
      .current_desktop = 1},
     {0, 0, 1368, 728},
     {1368, 0, 1920, 1080},
     1260,
     640},
};

class FitWindow : public ::testing::Test {
 protected:
  void open(const Screens& screens) {
    if (const std::string missing = missing_desktop_part(); !missing.empty()) GTEST_SKIP() << missing;
    desktop_ = std::make_unique<Desktop>(screens);
    ASSERT_TRUE(desktop_->error().empty()) << desktop_->error();
    watcher_ = std::make_unique<MapWatcher>(desktop_->display());
    ASSERT_TRUE(watcher_->running()) << "the X server does not record events (RECORD)";
    x_ = std::make_unique<X11>(desktop_->display());
    pings_ = XOpenDisplay(desktop_->display().c_str());
    ASSERT_NE(pings_, nullptr);
    XSelectInput(pings_, DefaultRootWindow(pings_), SubstructureNotifyMask);
    XSync(pings_, False);
  }

  void TearDown() override {
    program_.reset();
    if (pings_ != nullptr) XCloseDisplay(pings_);
    pings_ = nullptr;
    settings_.reset();
    x_.reset();
    watcher_.reset();
    desktop_.reset();
  }

  void launch(std::vector<std::pair<std::string, std::string>> env = {}, std::vector<std::string> unset = {}) {
    env.emplace_back("DISPLAY", desktop_->display());
    env.emplace_back("NO_AT_BRIDGE", "1");
    program_ = std::make_unique<Program>(ProgramOptions{.executable = program_path(), .env = env, .unset = unset});
  }

  // Starts the real program and waits until the window manager has framed
  // its window and shown it. Where it stands then is for the test to check.
  ::Window start(std::vector<std::pair<std::string, std::string>> env = {}, std::vector<std::string> unset = {}) {
    launch(std::move(env), std::move(unset));
    auto window = x_->wait_viewable("Tovrik Desktop", program_->pid(), 60s);
    if (!window || !framed(*window)) return 0;
    return *window;
  }

  // Waits until the client is viewable inside a frame of its own, the
  // frame's extents published, and the frame's size the client's plus
  // those extents.
  bool framed(::Window client) {
    auto done = [&] {
      const Extents f = frame_extents(x_->display(), client);
      const Seen s = look(x_->display(), client);
      return f.top > 0 && s.frame != client && s.frame_rect.width == s.client_rect.width + f.left + f.right &&
             s.frame_rect.height == s.client_rect.height + f.top + f.bottom;
    };
    if (wait_until(done)) return true;
    ADD_FAILURE() << "the window was never framed: now " << look(x_->display(), client).frame_rect << " around "
                  << look(x_->display(), client).client_rect;
    return false;
  }

  // Waits until the program has handled every event the X server sent it so
  // far: GDK answers a _NET_WM_PING as it reads it, and it reads the next
  // event only once it has handed the one before to GTK. After a move or a
  // resize, the program then knows where its window stands and how large it
  // is.
  testing::AssertionResult caught_up(::Window client) {
    Display* d = pings_;
    const ::Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False), ping = XInternAtom(d, "_NET_WM_PING", False);
    const long stamp = ++ping_stamp_;
    send_client_message(d, client, NoEventMask, client, "WM_PROTOCOLS",
                        {static_cast<long>(ping), stamp, static_cast<long>(client)});
    // The answer goes to the root window, where this connection listens.
    bool answered = wait_until([&] {
      while (XPending(d) > 0) {
        XEvent r;
        XNextEvent(d, &r);
        if (r.type == ClientMessage && r.xclient.window == root && r.xclient.message_type == protocols &&
            static_cast<Atom>(r.xclient.data.l[0]) == ping && r.xclient.data.l[1] == stamp) {
          return true;
        }
      }
      return false;
    });
    if (!answered) return testing::AssertionFailure() << "the program never answered a ping";
    return testing::AssertionSuccess();
  }

  // Watches the window for 300 ms of no change (at most 20 s, stretched) and
  // returns how it then stands. Used only after the window has reached the
  // state a test waits for, to see that nothing moves it away again: a move
  // that must not happen has no state to wait for.
  Seen settle(::Window client) {
    Seen last = look(x_->display(), client);
    auto still_since = std::chrono::steady_clock::now();
    auto deadline = still_since + patient(20s);
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      Seen now = look(x_->display(), client);
      if (!(now.frame_rect == last.frame_rect && now.client_rect == last.client_rect)) {
        last = now;
        still_since = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - still_since >= 300ms) {
        break;
      }
    }
    return last;
  }

  // Waits until the window stands as `stands` asks (its frame's corner and
  // its client's size, compared with `want`), until the program has caught
  // up with that, and sees that it then stays so. On the deadline: where it
  // stood last.
  testing::AssertionResult settles(::Window client, const std::function<bool(const Rect&)>& stands,
                                   const std::string& want) {
    auto now = [&] { return frame_corner_and_client_size(look(x_->display(), client)); };
    if (!wait_until([&] { return stands(now()); })) {
      return testing::AssertionFailure() << "never stood " << want << "; last seen " << now() << "\n"
                                         << program_->standard_error();
    }
    if (auto caught = caught_up(client); !caught) return caught;
    const Rect after = frame_corner_and_client_size(settle(client));
    if (!stands(after)) {
      return testing::AssertionFailure() << "stood " << want << ", then moved to " << after << "\n"
                                         << program_->standard_error();
    }
    return testing::AssertionSuccess();
  }
  testing::AssertionResult settles_at(::Window client, const Rect& want) {
    std::ostringstream text;
    text << "at " << want;
    return settles(client, [&](const Rect& r) { return r == want; }, text.str());
  }
  testing::AssertionResult settles_sized(::Window client, int width, int height) {
    return settles(
        client, [&](const Rect& r) { return r.width == width && r.height == height; },
        std::to_string(width) + "x" + std::to_string(height) + " large");
  }

  // As a user drags or resizes it: a request that the window manager carries out.
  void move(::Window client, int x, int y) {
    XMoveWindow(x_->display(), client, x, y);
    XSync(x_->display(), False);
  }
  void resize(::Window client, int w, int h) {
    XResizeWindow(x_->display(), client, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(x_->display(), False);
  }

  // Asks the manager to put the window into a state (_NET_WM_STATE_...), as
  // its title bar's buttons do.
  void add_state(::Window client, const char* state, const char* other_state = nullptr) {
    Display* d = x_->display();
    const long other = other_state != nullptr ? static_cast<long>(XInternAtom(d, other_state, False)) : 0;
    send_client_message(d, DefaultRootWindow(d), SubstructureRedirectMask | SubstructureNotifyMask, client,
                        "_NET_WM_STATE",
                        {1 /* add */, static_cast<long>(XInternAtom(d, state, False)), other, 1 /* from an application */});
  }
  bool has_state(::Window client, const char* state) {
    Display* d = x_->display();
    auto states = window_list(d, client, "_NET_WM_STATE", XA_ATOM);
    return std::find(states.begin(), states.end(), XInternAtom(d, state, False)) != states.end();
  }

  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<MapWatcher> watcher_;
  std::unique_ptr<X11> x_;
  std::unique_ptr<ScalingSettings> settings_;
  std::unique_ptr<Program> program_;
  Display* pings_ = nullptr;  // hears the program's answers to pings
  long ping_stamp_ = 0;
};

class FitWindowOnLayout : public FitWindow, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override { open(GetParam().screens); }
};

TEST_P(FitWindowOnLayout, ShownOnceOnThePrimaryFittedThenKeptFittedAcrossMonitors) {
  const Layout& layout = GetParam();
  const Rect& primary = layout.primary_area;
  const Rect& other = layout.other_area;
  ::Window client = start();
  ASSERT_NE(client, 0u) << program_->standard_error();
  const Extents f = frame_extents(x_->display(), client);
  ASSERT_GT(f.top, 0) << "openbox should have framed the window";

  // Shown on the primary monitor, fitted there (the configured 1280x800,
  // shrunk where it does not fit) before it was first visible.
  const Rect first = fitted(primary, 1280, 800, f, 16);
  EXPECT_TRUE(settles_at(client, first));
  Seen seen = look(x_->display(), client);
  EXPECT_LE(seen.frame_rect.width, primary.width * 9 / 10);
  EXPECT_LE(seen.frame_rect.height, primary.height * 9 / 10);
  EXPECT_GE(seen.frame_rect.x - primary.x, 16);
  EXPECT_GE(seen.frame_rect.y - primary.y, 16);
  EXPECT_GE(primary.x + primary.width - (seen.frame_rect.x + seen.frame_rect.width), 16);
  EXPECT_GE(primary.y + primary.height - (seen.frame_rect.y + seen.frame_rect.height), 16);
  EXPECT_LE(std::abs((seen.frame_rect.x - primary.x) -
                     (primary.x + primary.width - seen.frame_rect.x - seen.frame_rect.width)),
            1);
  EXPECT_LE(std::abs((seen.frame_rect.y - primary.y) -
                     (primary.y + primary.height - seen.frame_rect.y - seen.frame_rect.height)),
            1);

  // At the very moment the frame first became visible, it already stood
  // there and the client already had the fitted size.
  auto frame_track = watcher_->track(seen.frame);
  ASSERT_TRUE(frame_track && frame_track->at_first_map) << "the frame was not watched from its creation";
  EXPECT_EQ(frame_track->at_first_map->x, first.x);
  EXPECT_EQ(frame_track->at_first_map->y, first.y);
  ASSERT_TRUE(frame_track->children_at_first_map.count(client));
  EXPECT_EQ(frame_track->children_at_first_map[client].width, first.width);
  EXPECT_EQ(frame_track->children_at_first_map[client].height, first.height);
  auto client_track = watcher_->track(client);
  ASSERT_TRUE(client_track) << "the client was not watched from its creation";
  EXPECT_EQ(client_track->maps, 1);

  // The user makes it larger than a fit would, then drags it within the
  // monitor: no refit, so size and place stay as the user left them.
  const Rect user{primary.x + 20, primary.y + 30, layout.user_width, layout.user_height};
  resize(client, user.width, user.height);
  ASSERT_TRUE(settles_sized(client, user.width, user.height));
  move(client, user.x, user.y);
  ASSERT_TRUE(settles_at(client, user));
  seen = look(x_->display(), client);

  // Dragged onto the other monitor: refitted into its work area.
  move(client, other.x + 40, other.y + 10);
  const Rect second = fitted(other, user.width, user.height, f, 16);
  // A person pauses between drags; GTK learns its new size meanwhile
  // (settles_at waits for that). A move that comes before the window has
  // heard back about the refit's resize is fitted from the size it knew
  // before.
  ASSERT_TRUE(settles_at(client, second));

  // And back onto the primary: centred there, its size kept where it fits.
  move(client, primary.x + 30, primary.y + 40);
  EXPECT_TRUE(settles_at(client, fitted(primary, second.width, second.height, f, 16)));

  // Shown exactly once, never hidden again, and no refit failed.
  frame_track = watcher_->track(seen.frame);
  client_track = watcher_->track(client);
  EXPECT_EQ(frame_track->maps, 1);
  EXPECT_EQ(frame_track->unmaps, 0);
  EXPECT_EQ(client_track->maps, 1);
  EXPECT_EQ(program_->standard_error().find("[window-fit]"), std::string::npos) << program_->standard_error();
}

INSTANTIATE_TEST_SUITE_P(Layouts, FitWindowOnLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

class FitWindowAtScaleTwo : public FitWindow {
 protected:
  void SetUp() override { open(kLayouts[0].screens); }
};

TEST_F(FitWindowAtScaleTwo, FitsInPhysicalPixels) {
  // GDK's whole-number scale: the configured 1280x800 logical pixels are
  // 2560x1600 physical ones, fitted into the same physical work area. A
  // physical size that two does not divide is rounded down.
  const Rect& primary = kLayouts[0].primary_area;
  ::Window client = start({{"GDK_SCALE", "2"}});
  ASSERT_NE(client, 0u) << program_->standard_error();
  const Extents f = frame_extents(x_->display(), client);
  Rect want = fitted(primary, 2560, 1600, f, 32);
  want.width -= want.width % 2;
  want.height -= want.height % 2;
  EXPECT_TRUE(settles_at(client, want));
  Seen seen = look(x_->display(), client);
  EXPECT_LE(seen.frame_rect.width, primary.width * 9 / 10);
  EXPECT_LE(seen.frame_rect.height, primary.height * 9 / 10);
}

// One monitor with a panel along its bottom: GDK's own work area, the
// desktop's rectangle, is the one to fit into.
const Screens kOneMonitorWithAPanel{.panels = {{kFirst, Edge::Bottom, 40}}};
const Rect kOneMonitorArea{0, 0, 1368, 728};

class FitWindowOnOneMonitor : public FitWindow {
 protected:
  void SetUp() override { open(kOneMonitorWithAPanel); }
};

TEST_F(FitWindowOnOneMonitor, StaysClearOfThePanelAndKeepsItsFittedMinimum) {
  const Rect& area = kOneMonitorArea;
  ::Window client = start();
  ASSERT_NE(client, 0u) << program_->standard_error();
  const Extents f = frame_extents(x_->display(), client);
  ASSERT_GT(f.top, 0) << "openbox should have framed the window";

  // Within the work area, 16 pixels from each edge and from the panel,
  // within 90 % of it, centred.
  EXPECT_TRUE(settles_at(client, fitted(area, 1280, 800, f, 16)));
  Seen seen = look(x_->display(), client);
  EXPECT_GE(seen.frame_rect.y - area.y, 16);
  EXPECT_GE(area.y + area.height - (seen.frame_rect.y + seen.frame_rect.height), 16);
  EXPECT_LE(seen.frame_rect.height, area.height * 9 / 10);

  // The fit's minimum replaced the record's 800x600: 900x560, the fitted
  // size being larger.
  EXPECT_EQ(min_size(x_->display(), client), (MinSize{900, 560}));
  // And the manager keeps to it when the user makes the window smaller.
  resize(client, 400, 300);
  EXPECT_TRUE(settles_sized(client, 900, 560));
}

// The manager answers the program's request for the frame of its window,
// not managed yet, only after the program has stopped waiting for it and
// asked for the window to be shown: once the frame is known the window is
// fitted again, as if it had been known all along.
TEST_F(FitWindowOnOneMonitor, IsFittedAgainWhenTheFrameIsToldLate) {
  desktop_->pause_manager();
  launch();
  ::Window client = 0;
  ASSERT_TRUE(wait_until([&] {
    auto windows = x_->windows_titled("Tovrik Desktop", program_->pid());
    if (windows.empty()) return false;
    client = windows.front();
    auto track = watcher_->track(client);
    return track && track->map_requests > 0;
  })) << "the program never asked to show its window while the manager was stopped\n"
      << program_->standard_error();
  desktop_->resume_manager();
  ASSERT_TRUE(framed(client));
  const Extents f = frame_extents(x_->display(), client);
  EXPECT_TRUE(settles_at(client, fitted(kOneMonitorArea, 1280, 800, f, 16)));
  EXPECT_EQ(program_->standard_error().find("[window-fit]"), std::string::npos) << program_->standard_error();
}

// A large monitor with a panel along its bottom, on which the window at
// its minimum size still fits at scale 2: so the window manager has no
// reason to move it when its size doubles with the scale.
const Rect kLarge{0, 0, 2048, 1536};
const Screens kLargeMonitorWithAPanel{.first_mode = "2048x1536", .panels = {{kLarge, Edge::Bottom, 40}}};
const Rect kLargeMonitorArea{0, 0, 2048, 1496};

// The program with a settings manager at scale 1 that the test turns to 2
// as a desktop's display settings do.
class FitWindowOnAScaleChange : public FitWindow {
 protected:
  explicit FitWindowOnAScaleChange(const Screens& screens = kLargeMonitorWithAPanel, Rect area = kLargeMonitorArea)
      : screens_(screens), area_(area) {}

  void SetUp() override {
    open(screens_);
    if (HasFatalFailure() || IsSkipped()) return;
    settings_ = std::make_unique<ScalingSettings>(desktop_->display(), 1);
    ASSERT_TRUE(settings_->running());
    client_ = start({}, {"GDK_SCALE", "GDK_DPI_SCALE"});
    ASSERT_NE(client_, 0u) << program_->standard_error();
    frame_ = frame_extents(x_->display(), client_);
    ASSERT_GT(frame_.top, 0) << "openbox should have framed the window";
    ASSERT_TRUE(settles_at(client_, fitted(area_, 1280, 800, frame_, 16)));
  }

  const Screens& screens_;
  const Rect area_;
  ::Window client_ = 0;
  Extents frame_;
};

TEST_F(FitWindowOnAScaleChange, Refits) {
  // The user makes the window as small as it goes and drags it near the
  // corner, the client's corner on even coordinates: at scale 2 it then
  // keeps its place to the pixel, and nothing but the scale change itself
  // can bring a refit.
  resize(client_, 900, 560);
  ASSERT_TRUE(settles_sized(client_, 900, 560));
  const int x = 40 - frame_.left, y = 60 - frame_.top;
  move(client_, x, y);
  ASSERT_TRUE(settles_at(client_, (Rect{x, y, 900, 560})));

  // At scale 2 GDK keeps the window's size in logical pixels, so it doubles
  // on the screen; that still fits, and the refit centres it, with margins
  // of 32 physical pixels. GDK places windows on whole logical pixels: an
  // odd physical position is rounded down.
  settings_->publish(2);
  Rect want = fitted(area_, 1800, 1120, frame_, 32);
  want.x -= want.x % 2;
  want.y -= want.y % 2;
  EXPECT_TRUE(settles_at(client_, want));
  EXPECT_EQ(program_->standard_error().find("[window-fit]"), std::string::npos) << program_->standard_error();
}

// Maximized or full screen, the window is the manager's: a scale change
// leaves it as it is.
class FitWindowInAState : public FitWindowOnAScaleChange, public ::testing::WithParamInterface<const char*> {
 protected:
  FitWindowInAState() : FitWindowOnAScaleChange(kOneMonitorWithAPanel, kOneMonitorArea) {}
};

TEST_P(FitWindowInAState, IsLeftAloneOnAScaleChange) {
  const std::string state = GetParam();
  if (state == "maximized") {
    add_state(client_, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
  } else {
    add_state(client_, "_NET_WM_STATE_FULLSCREEN");
  }
  auto in_state = [&] {
    return state == "maximized" ? has_state(client_, "_NET_WM_STATE_MAXIMIZED_VERT") &&
                                      has_state(client_, "_NET_WM_STATE_MAXIMIZED_HORZ")
                                : has_state(client_, "_NET_WM_STATE_FULLSCREEN");
  };
  ASSERT_TRUE(wait_until(in_state));
  ASSERT_TRUE(caught_up(client_));
  settle(client_);
  const MinSize fitted_minimum{900, 560};
  ASSERT_EQ(min_size(x_->display(), client_), fitted_minimum);

  // On this monitor a refit at scale 2 would set a minimum no larger than
  // the fitted size. Left alone, the window keeps the minimum of the last
  // fit, 900x560 logical pixels, which GTK now gives in physical ones.
  settings_->publish(2);
  EXPECT_TRUE(wait_until([&] { return min_size(x_->display(), client_) != fitted_minimum; }))
      << "the minimum stayed " << fitted_minimum;
  // A refit would come after GTK's own change: watch for a while (a step
  // that must not happen leaves nothing to wait for).
  ASSERT_TRUE(caught_up(client_));
  settle(client_);
  EXPECT_TRUE(in_state());
  EXPECT_EQ(min_size(x_->display(), client_), (MinSize{1800, 1120}));
  EXPECT_EQ(program_->standard_error().find("[window-fit]"), std::string::npos) << program_->standard_error();
}

INSTANTIATE_TEST_SUITE_P(States, FitWindowInAState, ::testing::Values("maximized", "full_screen"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
