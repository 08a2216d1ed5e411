/*
 * Builds and inspects a private X desktop for end-to-end tests. Desktop writes configs for Xorg
 * with the dummy driver and for openbox, starts the server, optionally reshapes its outputs with
 * xrandr, and maps dock panels on its own connection. It starts openbox only after that and waits
 * until the manager has taken every panel; a failed step leaves a message in error_ and ends the
 * constructor early. ScalingSettings owns the XSETTINGS selection and publishes a window scaling
 * factor. MapWatcher uses the RECORD extension, three connections and a background thread to log
 * each top-level window's geometry, parent and map history, and free helpers read properties,
 * frames, extents and size hints.
 */
#include "tests/e2e/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace e2e {

// Prints in X geometry form WIDTHxHEIGHT+X+Y; for example, an 800 by 600 rect at 10,20 prints
// 800x600+10+20.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

std::ostream& operator<<(std::ostream& os, const MinSize& m) { return os << m.width << "x" << m.height; }

// Reads up to 64 items of a CARDINAL property. A missing property, a failed request or a format
// other than 32 yields an empty vector.
std::vector<long> cardinals(Display* d, ::Window w, const char* name) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands back format-32 data as an array of long, so the cast reads count whole items.
    if (format == 32) out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
    XFree(data);
  }
  return out;
}

// Works like cardinals, but the caller chooses the type and there is room for up to 1024 items,
// which is enough for a client list.
std::vector<unsigned long> window_list(Display* d, ::Window w, const char* name, Atom type_wanted) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, type_wanted, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (format == 32) {
      out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    }
    XFree(data);
  }
  return out;
}

namespace {

// The manager's list of the windows it manages, read from the root. It is empty until a manager
// publishes it.
std::vector<unsigned long> client_list(Display* d) {
  return window_list(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW);
}

// A dock window along an edge of a monitor that reserves its band as a
// panel does: _NET_WM_STRUT_PARTIAL, measured from the screen's edges, and
// a plain _NET_WM_STRUT for managers that know only that one.
::Window make_panel(Display* d, const DockedPanel& p) {
  // The screen size is needed because right and bottom struts are measured from the whole screen's
  // edges, not from the monitor's.
  const long sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const Rect& m = p.monitor;
  const int t = p.thickness;
  Rect r;
  // Twelve strut values in order: the left, right, top and bottom widths, then a start and end
  // pair for each edge. Entries for the other edges stay zero.
  long partial[12] = {};
  switch (p.edge) {
    case Edge::Left:
      r = {m.x, m.y, t, m.height};
      // Example: a 40-pixel left panel on a monitor at x=1920 reserves 1960 pixels from the
      // screen's left edge, over rows y to y+height-1 of that monitor.
      partial[0] = m.x + t, partial[4] = m.y, partial[5] = m.y + m.height - 1;
      break;
    case Edge::Right:
      r = {m.x + m.width - t, m.y, t, m.height};
      // Example: with a screen 3840 wide and a monitor at x=1920 that is 1920 wide, a 40-pixel
      // panel gets r.x = 3800, so it reserves 3840-3800 = 40 from the right edge.
      partial[1] = sw - r.x, partial[6] = m.y, partial[7] = m.y + m.height - 1;
      break;
    case Edge::Top:
      r = {m.x, m.y, m.width, t};
      partial[2] = m.y + t, partial[8] = m.x, partial[9] = m.x + m.width - 1;
      break;
    case Edge::Bottom:
      r = {m.x, m.y + m.height - t, m.width, t};
      // The bottom edge mirrors the right edge: the strut is the screen height minus the panel's
      // top.
      partial[3] = sh - r.y, partial[10] = m.x, partial[11] = m.x + m.width - 1;
      break;
  }
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), r.x, r.y, static_cast<unsigned>(r.width),
                                   static_cast<unsigned>(r.height), 0, 0, 0x404040);
  // Marking the window as a dock is what leads a manager to treat its struts as reserved space.
  Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&dock), 1);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(partial), 12);
  // The legacy property takes only the first four values, the edge widths.
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(partial), 4);
  // Without a desktop the panel gets no _NET_WM_DESKTOP, and the manager decides where it shows.
  if (p.desktop) {
    long desktop = *p.desktop;
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&desktop), 1);
  }
  XMapWindow(d, w);
  // The sync ensures the server has the panel mapped before the caller starts the manager, which
  // takes up windows that are already mapped.
  XSync(d, False);
  return w;
}

}  // namespace

// Returns an empty string when the server binary is executable and the dummy driver is readable.
// Otherwise it returns a sentence naming the first missing part and its package.
std::string missing_desktop_part() {
  if (access(kXorgServer, X_OK) != 0) {
    return std::string("the X server ") + kXorgServer + " is not installed (xserver-xorg-core)";
  }
  if (access(kDummyDriver, R_OK) != 0) {
    return "the dummy video driver is not installed (xserver-xorg-video-dummy)";
  }
  return {};
}

// A step that fails sets error_ and returns, so every later step is skipped; callers must check
// error_ before using the desktop.
Desktop::Desktop(const Screens& screens) : dir_(temp_dir()) {
  {
    std::ofstream conf(dir_ + "/xorg.conf");
    // Virtual 3840 2048 caps how large the combined outputs can grow, and the single listed mode
    // comes from kFirstWidth and kFirstHeight.
    conf << "Section \"ServerFlags\"\n  Option \"AutoAddDevices\" \"false\"\n  Option \"AutoAddGPU\" \"false\"\n"
            "  Option \"DontVTSwitch\" \"true\"\nEndSection\n"
            "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
            "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0 - 1000.0\n"
            "  VertRefresh 5.0 - 200.0\nEndSection\n"
            "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n"
            "  DefaultDepth 24\n  SubSection \"Display\"\n    Depth 24\n    Virtual 3840 2048\n"
            "    Modes \""
         << kFirstWidth << "x" << kFirstHeight << "\"\n  EndSubSection\nEndSection\n";
    std::ofstream rc(dir_ + "/rc.xml");
    // Openbox gets the number of desktops and a top margin from screens; its other margins are
    // zero.
    rc << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
          "  <desktops><number>"
       << screens.desktops << "</number></desktops>\n"
       << "  <margins><top>" << screens.manager_top_margin
       << "</top><bottom>0</bottom><left>0</left><right>0</right></margins>\n"
       << "</openbox_config>\n";
  }
  std::filesystem::create_directories(dir_ + "/conf.d");

  // setpriv --pdeathsig KILL makes the server die when this process dies. -displayfd 3 makes it
  // report its display number on descriptor 3, and an empty display_ is treated as a failed start.
  display_ = spawn_x_server({"setpriv", "--pdeathsig", "KILL", kXorgServer, "-displayfd", "3", "-config",
                             dir_ + "/xorg.conf", "-configdir", dir_ + "/conf.d", "-logfile", dir_ + "/xorg.log",
                             "-noreset", "-nolisten", "tcp", "-novtswitch", "-sharevts"},
                            environment_with({}), dir_ + "/xorg.out", xorg_, 30s);
  if (display_.empty()) {
    error_ = "Xorg did not start: " + log("xorg.out");
    return;
  }

  const std::vector<std::string> env = environment_with({{"DISPLAY", display_}});
  const std::string xrandr_log = dir_ + "/xrandr.out";
  // A null first_mode leaves DUMMY0 in the mode from the config.
  if (screens.first_mode != nullptr &&
      !run_helper({"xrandr", "--output", "DUMMY0", "--mode", screens.first_mode}, env, xrandr_log)) {
    error_ = "xrandr failed: " + log("xrandr.out");
    return;
  }
  // The second output is given a mode, placed relative to DUMMY0 by screens.placement, and then
  // screens.primary is made primary. All of this logs to the same file.
  if (screens.second_mode != nullptr) {
    if (!run_helper({"xrandr", "--addmode", "DUMMY1", screens.second_mode}, env, xrandr_log) ||
        !run_helper({"xrandr", "--output", "DUMMY1", "--mode", screens.second_mode, screens.placement, "DUMMY0"},
                    env, xrandr_log) ||
        !run_helper({"xrandr", "--output", screens.primary, "--primary"}, env, xrandr_log)) {
      error_ = "xrandr failed: " + log("xrandr.out");
      return;
    }

    // Each xrandr command polls the outputs before it changes them, so the
    // state that clients read without polling (as GDK does) still has the
    // second output disconnected: poll once more until it reads connected.
    const std::string current = dir_ + "/xrandr.current";
    // The snapshot file is removed on each try so that a failed run cannot leave an older output
    // behind to match.
    bool connected = wait_until(
        [&] {
          std::filesystem::remove(current);
          if (!run_helper({"xrandr"}, env, xrandr_log) || !run_helper({"xrandr", "--current"}, env, current)) {
            return false;
          }
          return lines_starting(read_text(current), "DUMMY1 connected") > 0;
        },
        20s);
    if (!connected) {
      error_ = "the second monitor did not come up: " + log("xrandr.current");
      return;
    }
  }

  // The panels live as long as this connection. They are mapped before
  // the manager starts, which takes up every window already mapped.
  panels_ = XOpenDisplay(display_.c_str());
  // This same connection serves the readiness check below and switch_to.
  if (panels_ == nullptr) {
    error_ = "cannot open " + display_;
    return;
  }
  std::vector<::Window> panels;
  // The panel ids are kept for the readiness check, which looks for each one in the manager's
  // client list.
  for (const DockedPanel& panel : screens.panels) panels.push_back(make_panel(panels_, panel));
  openbox_ = spawn_helper({"setpriv", "--pdeathsig", "KILL", "openbox", "--config-file", dir_ + "/rc.xml"},
                          environment_with({{"DISPLAY", display_},
                                            {"HOME", dir_},
                                            {"XDG_CONFIG_HOME", dir_},
                                            {"XDG_CACHE_HOME", dir_},
                                            {"XDG_DATA_HOME", dir_}}),
                          dir_ + "/openbox.out");
  // Ready once the manager lists every panel among its clients and has
  // published each desktop's work area.
  const size_t areas = 4 * static_cast<size_t>(screens.desktops);
  // _NET_WORKAREA holds four values per desktop, so with 2 desktops the check waits for at least 8
  // cardinals, and also for every panel to be listed as a client.
  bool ready = wait_until(
      [&] {
        auto clients = client_list(panels_);
        return cardinals(panels_, DefaultRootWindow(panels_), "_NET_WORKAREA").size() >= areas &&
               std::all_of(panels.begin(), panels.end(), [&](::Window w) {
                 return std::find(clients.begin(), clients.end(), w) != clients.end();
               });
      },
      20s);
  if (!ready) {
    error_ = "openbox did not take the panels: " + log("openbox.out");
    return;
  }
  // Desktop 0 is assumed to be current already; any other desktop is switched to, and a failure is
  // recorded in error_.
  if (screens.current_desktop != 0 && !switch_to(screens.current_desktop)) {
    error_ = "openbox did not switch to desktop " + std::to_string(screens.current_desktop) + ": " +
             log("openbox.out");
  }
}

// Closes the panels' connection first, wakes the manager if it is stopped, then stops the manager
// and finally the server.
Desktop::~Desktop() {
  if (panels_ != nullptr) XCloseDisplay(panels_);
  resume_manager();  // a stopped manager would hold up its stop
  stop_helper(openbox_);
  stop_helper(xorg_);
}

// SIGSTOP freezes the manager so it handles no requests until resume_manager. It does nothing when
// no manager pid was recorded.
void Desktop::pause_manager() {
  if (openbox_ > 0) kill(openbox_, SIGSTOP);
}

void Desktop::resume_manager() {
  if (openbox_ > 0) kill(openbox_, SIGCONT);
}

// Reads a file from the desktop's directory; the constructor uses it to attach server, xrandr or
// openbox output to its error text.
std::string Desktop::log(const std::string& name) const {
  return read_text(dir_ + "/" + name);
}

// Asks the manager to show another desktop, as a pager does, and waits
// until it says that it does.
bool Desktop::switch_to(int desktop) {
  Display* d = panels_;
  const ::Window root = DefaultRootWindow(d);
  // The request goes to the root with both substructure masks, as a pager's would. Its data is the
  // desktop index and a timestamp.
  send_client_message(d, root, SubstructureRedirectMask | SubstructureNotifyMask, root, "_NET_CURRENT_DESKTOP",
                      {desktop, CurrentTime});
  // Succeeds only once the root's _NET_CURRENT_DESKTOP holds exactly that one index, within 20s.
  return wait_until(
      [&] { return cardinals(d, root, "_NET_CURRENT_DESKTOP") == std::vector<long>{desktop}; }, 20s);
}

// The scale is published before the selection is claimed, so a client that notices the new owner
// can read the settings at once. owned_ records whether the claim took, and a display that cannot
// be opened leaves the object doing nothing.
ScalingSettings::ScalingSettings(const std::string& display, int scale) {
  display_ = XOpenDisplay(display.c_str());
  if (display_ == nullptr) return;
  const ::Window root = DefaultRootWindow(display_);
  // An unmapped 1x1 window placed off-screen serves only as the selection owner and the property
  // holder.
  window_ = XCreateSimpleWindow(display_, root, -1, -1, 1, 1, 0, 0, 0);
  settings_ = XInternAtom(display_, "_XSETTINGS_SETTINGS", False);
  const Atom selection = XInternAtom(display_, "_XSETTINGS_S0", False);
  publish(scale);
  XSetSelectionOwner(display_, selection, window_, CurrentTime);
  owned_ = XGetSelectionOwner(display_, selection) == window_;
  // Clients already running learn of a new manager from this message.
  send_client_message(display_, root, StructureNotifyMask, root, "MANAGER",
                      {CurrentTime, static_cast<long>(selection), static_cast<long>(window_)});
}

ScalingSettings::~ScalingSettings() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Encodes one integer setting in the XSETTINGS layout: byte order, three pad bytes, serial and
// setting count, then type, name length, the name padded to four bytes, the last-change serial and
// the value. The name is 23 bytes, so the data reaches 39 bytes, is padded to 40 and ends at 48.
void ScalingSettings::publish(int scale) {
  ++serial_;
  const std::string name = "Gdk/WindowScalingFactor";
  std::vector<unsigned char> data;
  auto u8 = [&](unsigned v) { data.push_back(static_cast<unsigned char>(v)); };
  // Little-endian writers, matching the LSBFirst order byte written first.
  auto u16 = [&](unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u8(LSBFirst), u8(0), u8(0), u8(0);
  u32(serial_);
  u32(1);        // settings
  u8(0), u8(0);  // an integer
  u16(static_cast<unsigned>(name.size()));
  for (char c : name) u8(static_cast<unsigned char>(c));
  while (data.size() % 4 != 0) u8(0);
  u32(serial_);  // last changed
  u32(static_cast<uint32_t>(scale));
  // The property is typed as the settings atom itself and written in format 8, replacing any
  // earlier value.
  XChangeProperty(display_, window_, settings_, settings_, 8, PropModeReplace, data.data(),
                  static_cast<int>(data.size()));
  XSync(display_, False);
}

// control_ creates the context and selects root events, data_ is given over to the asynchronous
// recording, and marker_ makes the marker windows used by track. If a connection fails to open or
// RECORD is absent, the constructor returns before any thread starts.
MapWatcher::MapWatcher(const std::string& display) {
  control_ = XOpenDisplay(display.c_str());
  data_ = XOpenDisplay(display.c_str());
  marker_ = XOpenDisplay(display.c_str());
  int major = 0, minor = 0;
  if (control_ == nullptr || data_ == nullptr || marker_ == nullptr ||
      !XRecordQueryVersion(control_, &major, &minor)) {
    return;
  }
  root_ = DefaultRootWindow(control_);
  // The changes of the root's children go to whoever selects them on the
  // root; this makes sure that someone does.
  XSelectInput(control_, root_, SubstructureNotifyMask);
  XRecordRange* range = XRecordAllocRange();
  if (range == nullptr) return;
  // The range is a span of event codes; the trailing comment lists the codes that fall between the
  // two ends.
  range->delivered_events.first = CreateNotify;
  range->delivered_events.last = ConfigureNotify;  // with Destroy, Unmap, Map, MapRequest, Reparent between
  XRecordClientSpec clients = XRecordAllClients;   // those connected now and those to come
  context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
  XFree(range);
  XSync(control_, False);
  if (context_ == 0 ||
      !XRecordEnableContextAsync(data_, context_, &MapWatcher::intercepted, reinterpret_cast<XPointer>(this))) {
    return;
  }
  // The thread runs loop, and loop's calls to XRecordProcessReplies are what invoke intercepted.
  thread_ = std::thread([this] { loop(); });
  // The server answers the enabling first: from then on it records.
  wait_until([this] { return started_.load(); });
}

// The thread is joined first because it alone works on data_. The context is then disabled and
// freed through control_, and the connections are closed.
MapWatcher::~MapWatcher() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (context_ != 0) {
    XRecordDisableContext(control_, context_);
    XRecordFreeContext(control_, context_);
    XSync(control_, False);
  }
  if (marker_ != nullptr) XCloseDisplay(marker_);
  if (data_ != nullptr) XCloseDisplay(data_);
  if (control_ != nullptr) XCloseDisplay(control_);
}

// Returns a window's track after a barrier: once the marker's creation has been recorded, every
// earlier event has been recorded too. nullopt means the window was never seen being created as a
// non-override child of the root.
std::optional<MapWatcher::Track> MapWatcher::track(::Window w) {
  if (marker_ != nullptr) {
    // A window made and gone again: its creation comes in the recording
    // after everything the server did before, so once the watcher has seen
    // it, it has seen all that.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    // An InputOnly, override-redirect window at -1,-1 never shows and is left alone by the
    // manager. The override check in handle keeps it out of tracks_.
    const ::Window marker = XCreateWindow(marker_, root_, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                          CWOverrideRedirect, &attributes);
    {
      std::lock_guard lock(mutex_);
      // Xlib buffers the create until the XSync below, so the awaited id is set before the server
      // can report the creation.
      marker_awaited_ = marker;
    }
    XDestroyWindow(marker_, marker);
    XSync(marker_, False);
    wait_until([&] {
      std::lock_guard lock(mutex_);
      return marker_seen_ == marker;
    });
  }
  std::lock_guard lock(mutex_);
  auto it = tracks_.find(w);
  if (it == tracks_.end()) return std::nullopt;
  return it->second;
}

void MapWatcher::loop() {
  // A 20 ms poll timeout bounds how long stop_ can go unchecked. Each pass processes recorded
  // replies and then empties control_'s queue.
  pollfd fds[2] = {{ConnectionNumber(data_), POLLIN, 0}, {ConnectionNumber(control_), POLLIN, 0}};
  while (!stop_) {
    XRecordProcessReplies(data_);
    // The root's own events are only there to be recorded.
    while (XPending(control_) > 0) {
      XEvent e;
      XNextEvent(control_, &e);
    }
    poll(fds, 2, 20);
  }
}

// Runs on the loop thread from inside XRecordProcessReplies. StartOfData marks the point at which
// recording began. Only data from the server that is at least one xEvent long (data_len counts
// 4-byte units) is parsed, and every record is freed whatever its kind.
void MapWatcher::intercepted(XPointer self, XRecordInterceptData* data) {
  auto* watcher = reinterpret_cast<MapWatcher*>(self);
  if (data->category == XRecordStartOfData) {
    watcher->started_ = true;
  } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
    watcher->handle(data->data);
  }
  XRecordFreeData(data);
}

// One event as the server delivered it to one client, in the order the
// server made them. An event goes to each client that selected it, so the
// same one may come several times: maps and unmaps count where the state
// changes.
void MapWatcher::handle(const unsigned char* bytes) {
  xEvent e;
  // The bytes are copied into a local xEvent instead of being read in place through the record's
  // pointer.
  std::memcpy(&e, bytes, sizeof e);
  // Events that a client sent (XSendEvent) describe nothing that happened:
  // the manager's word to the client on where its frame stands, for one.
  if ((e.u.u.type & 0x80) != 0) return;
  std::lock_guard lock(mutex_);
  switch (e.u.u.type) {
    case CreateNotify: {
      const auto& c = e.u.createNotify;
      // The marker is checked before the override filter, because the marker is itself
      // override-redirect.
      if (c.window == marker_awaited_) marker_seen_ = c.window;
      if (c.parent != root_ || c.override) return;
      // try_emplace keeps the first record when the same CreateNotify arrives once for each client
      // that selected it.
      auto [it, added] = tracks_.try_emplace(c.window);
      if (added) {
        it->second.parent = root_;
        it->second.rect = {c.x, c.y, c.width, c.height};
      }
      return;
    }
    case ConfigureNotify: {
      const auto& c = e.u.configureNotify;
      auto it = tracks_.find(c.window);
      // Coordinates are relative to the current parent, so after reparenting they are measured
      // within the frame.
      if (it != tracks_.end()) it->second.rect = {c.x, c.y, c.width, c.height};
      return;
    }
    case ReparentNotify: {
      const auto& r = e.u.reparent;
      auto it = tracks_.find(r.window);
      if (it != tracks_.end()) {
        // A reparent changes the parent and the position but not the size.
        it->second.parent = r.parent;
        it->second.rect.x = r.x;
        it->second.rect.y = r.y;
      }
      return;
    }
    case MapNotify: {
      auto it = tracks_.find(e.u.mapNotify.window);
      // The mapped flag folds duplicates into one map; for example, a MapNotify delivered to two
      // clients adds just 1 to maps.
      if (it == tracks_.end() || it->second.mapped) return;
      Track& t = it->second;
      t.mapped = true;
      // Only the first map saves the window's rect, along with the rects of tracked windows whose
      // parent it is at that moment, such as a client already reparented into a frame.
      if (t.maps++ == 0) {
        t.at_first_map = t.rect;
        for (auto& [id, child] : tracks_) {
          if (child.parent == e.u.mapNotify.window) t.children_at_first_map[id] = child.rect;
        }
      }
      return;
    }
    case MapRequest: {
      auto it = tracks_.find(e.u.mapRequest.window);
      // Map requests are counted as they arrive, with no mapped-state check.
      if (it != tracks_.end()) ++it->second.map_requests;
      return;
    }
    case UnmapNotify: {
      auto it = tracks_.find(e.u.unmapNotify.window);
      // An unmap counts only when the window was mapped, which mirrors the handling of maps.
      if (it == tracks_.end() || !it->second.mapped) return;
      it->second.mapped = false;
      ++it->second.unmaps;
      return;
    }
    default:
      return;
  }
}

// Syncs first so that the tree and geometry reflect requests already sent. It then walks up from
// the client until the parent is the root, and that window is the frame. If XQueryTree fails, the
// frame keeps Seen's default, and both rects are given in root coordinates.
Seen look(Display* d, ::Window client) {
  Seen s;
  XSync(d, False);
  // The frame is the root's child that holds the client.
  ::Window root = DefaultRootWindow(d);
  for (::Window w = client;;) {
    ::Window r, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) break;
    if (children) XFree(children);
    // The root has a zero parent, so a zero parent also ends the walk.
    if (parent == root || parent == 0) {
      s.frame = w;
      break;
    }
    w = parent;
  }
  auto rect_of = [&](::Window w) {
    XWindowAttributes a{};
    Rect r;
    // A window whose attributes cannot be read gives a default Rect.
    if (!XGetWindowAttributes(d, w, &a)) return r;
    ::Window child;
    XTranslateCoordinates(d, w, root, 0, 0, &r.x, &r.y, &child);
    r.width = a.width;
    r.height = a.height;
    return r;
  };
  s.client_rect = rect_of(client);
  s.frame_rect = rect_of(s.frame);
  return s;
}

// Returns the left, right, top and bottom values as the manager publishes them; any count other
// than four gives a default Extents.
Extents frame_extents(Display* d, ::Window client) {
  auto v = cardinals(d, client, "_NET_FRAME_EXTENTS");
  if (v.size() != 4) return {};
  return {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
}

// Returns nullopt when the client has no normal hints or its hints carry no minimum size.
std::optional<MinSize> min_size(Display* d, ::Window client) {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(d, client, &hints, &supplied) || (hints.flags & PMinSize) == 0) return std::nullopt;
  return MinSize{hints.min_width, hints.min_height};
}

}  // namespace e2e
