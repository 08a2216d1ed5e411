#pragma once
// A desktop of a test's own on a real X server, as the fit window test needs
// one: Xorg with the dummy driver and one or two monitors, openbox, which
// draws real frames and may keep margins of its own, panels that reserve
// space with _NET_WM_STRUT_PARTIAL, an XSETTINGS manager, and a watcher that
// sees every map and move of the windows on it. Each Desktop starts and
// stops its own servers.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/extensions/record.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r);

enum class Edge { Left, Right, Top, Bottom };

// A docked bar along one edge of a monitor.
struct DockedPanel {
  Rect monitor;
  Edge edge;
  int thickness;
  // The one desktop it stays on (_NET_WM_DESKTOP); none: left to the manager.
  std::optional<unsigned> desktop = std::nullopt;
};

// DUMMY0, the first monitor, is 1368x768 at the origin unless a mode is given.
constexpr int kFirstWidth = 1368, kFirstHeight = 768;

// What a desktop of the test's own is made of.
struct Screens {
  const char* first_mode = nullptr;   // DUMMY0's mode; none: 1368x768
  const char* second_mode = nullptr;  // DUMMY1's mode; none: DUMMY0 alone
  const char* placement = "--right-of";  // DUMMY1 relative to DUMMY0: --right-of, --below
  const char* primary = "DUMMY0";        // DUMMY0 or DUMMY1
  std::vector<DockedPanel> panels;
  // Space that openbox keeps for itself along the top of the screen (its
  // own margin), published only in the desktops' work-area rectangles.
  int manager_top_margin = 0;
  // How many desktops openbox keeps, and the one the user has switched to
  // (through the manager, as a pager does) before the program starts.
  int desktops = 1;
  int current_desktop = 0;
};

// The 32-bit CARDINAL items of a window's property; none where it is missing.
std::vector<long> cardinals(Display* d, ::Window w, const char* name);
// The 32-bit items of a window's property of the given type (WINDOW, ATOM).
std::vector<unsigned long> window_list(Display* d, ::Window w, const char* name, Atom type_wanted);

// The X server binary itself, which any user may start with a
// configuration of their own. /usr/bin/Xorg may be the console wrapper
// (xserver-xorg-legacy), which refuses a user who is not on a console.
inline constexpr const char* kXorgServer = "/usr/lib/xorg/Xorg";
// The video driver that gives the server monitors without any hardware.
inline constexpr const char* kDummyDriver = "/usr/lib/xorg/modules/drivers/dummy_drv.so";

// Why a Desktop cannot start on this machine (a package missing), or
// empty where it can.
std::string missing_desktop_part();

// A private Xorg with the monitors laid out as asked, openbox on it, and
// the panels. Both servers run through setpriv with a parent-death signal,
// so that they end with this test process even when it crashes or is
// killed for its time.
class Desktop {
 public:
  explicit Desktop(const Screens& screens);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // ":N" once the desktop is ready; what went wrong otherwise.
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Stops the window manager where it stands (SIGSTOP) and lets it go on
  // again: meanwhile the server keeps what clients send it, which it then
  // takes up in order, as a manager on a busy machine does late.
  void pause_manager();
  void resume_manager();

 private:
  std::string log(const std::string& name) const;
  bool switch_to(int desktop);

  std::string dir_;
  std::string display_;
  std::string error_;
  Display* panels_ = nullptr;
  pid_t xorg_ = -1;
  pid_t openbox_ = -1;
};

// A settings manager as a desktop runs one: it owns the screen's XSETTINGS
// selection and publishes Gdk/WindowScalingFactor, which GDK follows while
// the program runs (where GDK_SCALE does not fix the scale).
class ScalingSettings {
 public:
  ScalingSettings(const std::string& display, int scale);
  ~ScalingSettings();
  ScalingSettings(const ScalingSettings&) = delete;
  ScalingSettings& operator=(const ScalingSettings&) = delete;

  bool running() const { return owned_; }
  // The settings as a little-endian XSETTINGS block with one integer.
  void publish(int scale);

 private:
  Display* display_ = nullptr;
  ::Window window_ = 0;
  Atom settings_ = 0;
  uint32_t serial_ = 0;
  bool owned_ = false;
};

// Watches every top-level window created after it started: how often each
// is mapped and unmapped, and what the frame and the client looked like at
// the moment the frame first became visible.
//
// It records the events that the X server delivers to any client (the
// RECORD extension) rather than selecting events on each window itself. A
// watcher that selects a window's own events once it hears of its creation
// races the program and the window manager: on a busy machine the manager
// can have taken the new window into its frame and mapped it there before
// the watcher's selection reaches the server, and a map inside a frame goes
// only to those selecting on the window or on the frame, so that first map
// would be lost. The recording holds every event in the server's own order
// from the moment it is enabled, before the program starts: the program
// itself (GDK selects StructureNotify on each top-level window) and the
// manager hear every map of their windows, and the watcher's own selection
// on the root catches each top-level's creation, moves and maps.
class MapWatcher {
 public:
  explicit MapWatcher(const std::string& display);
  ~MapWatcher();
  MapWatcher(const MapWatcher&) = delete;
  MapWatcher& operator=(const MapWatcher&) = delete;

  // True once the server records for it.
  bool running() const { return started_; }

  struct Track {
    Rect rect;  // x and y relative to the parent
    ::Window parent = 0;
    bool mapped = false;
    int maps = 0, unmaps = 0;
    int map_requests = 0;  // maps asked of the window manager
    std::optional<Rect> at_first_map;                 // this window's rect then
    std::map<::Window, Rect> children_at_first_map;  // its children's rects then
  };

  // A window created while the watcher ran, as it stands after everything
  // that the server did before this call; none for any other window.
  std::optional<Track> track(::Window w);

 private:
  static void intercepted(XPointer self, XRecordInterceptData* data);
  void handle(const unsigned char* event);
  void loop();

  Display* control_ = nullptr;  // makes the recording and selects on the root
  Display* data_ = nullptr;     // receives the recording
  Display* marker_ = nullptr;   // makes the windows that mark how far it got
  ::Window marker_awaited_ = 0, marker_seen_ = 0;
  XRecordContext context_ = 0;
  ::Window root_ = 0;
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<::Window, Track> tracks_;
};

// The window as a person sees it: its frame and its client area.
struct Seen {
  ::Window frame = 0;
  Rect frame_rect;   // absolute
  Rect client_rect;  // absolute
};

Seen look(Display* d, ::Window client);

struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The manager's _NET_FRAME_EXTENTS of a client; zeros where it set none.
Extents frame_extents(Display* d, ::Window client);

// The minimum size that the window's size hints ask the manager to keep.
struct MinSize {
  int width = 0, height = 0;
  bool operator==(const MinSize&) const = default;
};

std::ostream& operator<<(std::ostream& os, const MinSize& m);

std::optional<MinSize> min_size(Display* d, ::Window client);

}  // namespace e2e
