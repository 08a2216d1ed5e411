#pragma once
// Drives the real program in a real window: starts it, hears its probe's
// reports, and looks at its window through X11 as a window manager would.
// GoogleTest before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

using namespace std::chrono_literals;
using Json = nlohmann::json;

std::string program_path();  // build/tovrik-desktop
std::string probe_path();    // build/tovrik-desktop-probe
std::string probe_dir();     // tests/e2e/probes
std::string drag_source_path();  // build/tests/e2e/tovrik-drag-source (see drag_source.cpp)
std::string temp_dir();      // a fresh folder, removed at exit
// build/tests/e2e/libtovrik-reply-recorder.so, for LD_PRELOAD (see reply_recorder.cpp)
std::string reply_recorder_path();

// Writes an executable stand-in for a program (a shell script's text) as
// `dir`/`name`, and answers the PATH entry, for ProgramOptions::env, that
// puts `dir` in front of this process's PATH, so that it is found first.
std::pair<std::string, std::string> write_stub_program(const std::string& dir, const std::string& name,
                                                       const std::string& script);
// The whole text of a file; empty when there is none.
std::string read_text(const std::string& path);
// How many lines of the text start with the prefix.
size_t lines_starting(const std::string& text, const std::string& prefix);

// This process's environment with DISPLAY set to the given name (kept when
// the name is empty).
std::vector<std::string> environment_on(const std::string& display);

// Waiting. A window test waits for the state it checks; a deadline only ends
// a wait for something that is not coming, so that the test fails with a
// message instead of hanging. Every deadline of the harness (and of the
// probes' `probe.waitFor`) is a base time stretched by how busy the machine
// is: on a machine with more runnable work than cores, a page takes that many
// times longer to load, lay out and paint.
//
// The stretch: the runnable work per core, at least 1 and at most 8, or the
// number in TOVRIK_TEST_PATIENCE when that is set. The work is the 1-minute
// load average or the number of threads ready to run now, whichever is
// higher: the average trails a load that has just begun by a minute.
double patience_factor();
// The base time stretched by patience_factor().
std::chrono::milliseconds patient(std::chrono::milliseconds base);

// The end of one wait: its base time stretched by the highest
// patience_factor() seen since the wait began, so that a wait begun on a
// quiet machine that then gets busy is given the time the busy one needs.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds base);
  // Whether the stretched time has passed; looks at the load again.
  bool passed();
  // The stretched time as it stands.
  std::chrono::milliseconds allowed() const;
  // When a wait on a condition variable looks at the load again: the end as
  // it stands, or a quarter of a second from now if that is sooner.
  std::chrono::steady_clock::time_point next_look() const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::milliseconds base_;
  double factor_;
};

// Waits on `changed` until `ready` answers true (then true) or the deadline
// has passed (then what `ready` answers last).
template <class Ready>
bool wait_for_change(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Deadline& deadline,
                     Ready ready) {
  while (!changed.wait_until(lock, deadline.next_look(), ready)) {
    if (deadline.passed()) return ready();
  }
  return true;
}
// How long, before stretching, to wait for something that normally takes a
// second or two: a window, a report, an exit.
inline constexpr std::chrono::milliseconds kWait = 30s;
// Asks `done` every 20 ms until it answers true (then true) or patient(base)
// has passed (then false, after one last try).
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds base = kWait);

// Starts a helper program (found on PATH) with no input, its output and
// errors appended to the file `output` ("/dev/null" to drop them), the
// environment `env` ("NAME=value" entries) and, when given, the descriptor
// `fd3` as its fd 3. Returns its pid, or -1.
pid_t spawn_helper(std::vector<std::string> args, std::vector<std::string> env, const std::string& output,
                   int fd3 = -1);
// Runs a helper as spawn_helper does and waits for its end: true when it
// exited with status 0.
bool run_helper(std::vector<std::string> args, std::vector<std::string> env, const std::string& output);
// Ends a helper started by spawn_helper (SIGTERM, then SIGKILL after 3 s),
// reaps it and sets `pid` to -1; nothing for a pid of -1.
void stop_helper(pid_t& pid);
// This process's environment with the given entries added or replaced, as
// "NAME=value" entries for spawn_helper.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& entries);
// Starts an X server as spawn_helper does, `args` including "-displayfd 3"
// (the server takes a free display number and writes it there), and sets
// `pid`. Returns ":N" once the server has said which, or empty when it does
// not within the time (a base time, stretched).
std::string spawn_x_server(std::vector<std::string> args, std::vector<std::string> env, const std::string& output,
                           pid_t& pid, std::chrono::milliseconds timeout);

// Sends a 32-bit client message of the given type about `window` to the
// window `target`, for the clients that selected `mask` there (NoEventMask:
// its owner), and waits until the server has it.
void send_client_message(Display* d, ::Window target, long mask, ::Window window, const char* type,
                         std::initializer_list<long> data);

struct ProgramOptions {
  std::string executable = probe_path();
  // A file name under probe_dir() or an absolute path; empty: none. It runs
  // after probes/common.js, whose helpers it may use.
  std::string probe_script;
  // Values the probe reads as globals: each member becomes `var NAME = value;`
  // in front of it.
  Json probe_values = Json::object();
  std::vector<std::pair<std::string, std::string>> env;  // added or replaced
  std::vector<std::string> unset;                         // removed
};

class Program {
 public:
  explicit Program(const ProgramOptions& options);
  ~Program();  // ends the program and its group if still running
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // Times given to these are base times, stretched by patient().
  // The next "PROBE <json>" line, or nothing within the time.
  std::optional<Json> next_report(std::chrono::milliseconds timeout = kWait);
  // The next report whose member "name" equals the given text; nothing
  // within the time, or at once when the probe reports an error (a rejected
  // wait or a thrown exception: `probe.onLoad` reports it as "error").
  std::optional<Json> report_named(const std::string& name, std::chrono::milliseconds timeout = kWait);
  // The wait status once the program has ended, or nothing within the time.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = kWait);
  // What the program wrote so far; once it has ended, all that it wrote.
  std::string standard_error();
  std::string standard_output();

 private:
  void read_loop(int fd, bool is_stdout);
  std::string written(const std::string& text, const bool& closed);

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Json> reports_;
  std::string out_, err_;
  bool out_closed_ = false, err_closed_ = false;
  std::thread out_thread_, err_thread_;
};

struct Geometry {
  int x = 0, y = 0;              // absolute corner of the client area
  unsigned width = 0, height = 0;  // client area
  bool viewable = false;
};

// An Xvfb of this test's own. Real input (the XTest extension, as xdotool
// sends it) goes to whichever window has the focus, and any program that
// starts on a shared display takes the focus; on a private one the program
// under test keeps it.
class PrivateDisplay {
 public:
  PrivateDisplay();  // 1920x1080, 24 bits
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

class X11 {
 public:
  // Opens the named display, or $DISPLAY when the name is empty.
  explicit X11(const std::string& display_name = "");
  ~X11();
  Display* display() const { return display_; }
  // Top-level windows of a process whose title equals the text.
  std::vector<::Window> windows_titled(const std::string& title, pid_t pid = 0);
  // The viewable top-level windows of a process, whatever their title: the
  // program's own window and any dialog or other window it opened (the
  // root's children, on a display with no window manager, as OwnDisplay's).
  std::vector<::Window> shown_windows_of(pid_t pid);
  // Waits until such a window is viewable (a base time, stretched).
  std::optional<::Window> wait_viewable(const std::string& title, pid_t pid = 0,
                                        std::chrono::milliseconds timeout = kWait);
  Geometry geometry(::Window w);
  // Sets the client area's size directly (there is no window manager).
  void resize(::Window w, unsigned width, unsigned height);
  // Asks the window to close, as a window manager's close button does.
  void request_close(::Window w);
  // The colour at a point of the window's client area, as 0xRRGGBB.
  unsigned long pixel(::Window w, int x, int y);
  // Raises the window, then reads the point until it shows the colour or the
  // time is up (other tests' windows may overlap it on the shared display);
  // a base time, stretched.
  unsigned long wait_pixel(::Window w, int x, int y, unsigned long expected,
                           std::chrono::milliseconds timeout = kWait);
  // How many pixels of a rectangle of the client area stand out from the
  // rectangle's most common colour: the ink of whatever is drawn there.
  size_t ink(::Window w, int x, int y, unsigned width, unsigned height);
  // A PNG of the window, for a person to look at when a test fails.
  void screenshot(::Window w, const std::string& path);
  // Real keyboard and pointer input through xdotool, which sends it as the
  // hardware would (XTest): keys go to the focused window. True when
  // xdotool succeeded.
  bool input(const std::vector<std::string>& xdotool_arguments);
  // A left click at a point of the window's client area.
  bool click(::Window w, int x, int y);

 private:
  std::string display_name_;
  Display* display_ = nullptr;
};

// The program alone on a display of its own: no other test's window covers
// its pixels, takes its keyboard focus, or hides it from the web view (which
// then stops its motions).
struct OwnDisplay {
  // Starts the program there; DISPLAY is added to the options.
  testing::AssertionResult start(ProgramOptions options);

  PrivateDisplay display;
  std::optional<X11> x;
  std::optional<Program> program;
  ::Window window = 0;
};

// Processes of ours still alive (program and web processes), for leak checks.
std::vector<pid_t> descendants_of(pid_t pid);

}  // namespace e2e
