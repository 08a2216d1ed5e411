/*
 * Starts the desktop program under test with a chosen environment and an assembled probe script,
 * captures its standard output and error on two reader threads, and queues every stdout line that
 * begins with "PROBE " as a JSON report for the tests to take by name. Each wait scales with a
 * patience factor read from the machine's load, so Deadline, wait_until and the report waits grant
 * more time on a busy machine. X11 wraps one Xlib connection to find the program's windows by
 * title and pid, read pixels, count ink, resize, close and drive input through xdotool.
 * PrivateDisplay starts an Xvfb server that reports its display number on descriptor 3, and
 * OwnDisplay brings up that display, then the X11 connection, then the program on it. Helper
 * processes write to a file and are stopped with TERM and then KILL.
 */
#include "tests/e2e/harness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <unordered_map>

extern char** environ;

namespace e2e {

// These paths are compile-time macros, so each test build points at one fixed program, probe
// runner and probe directory.
std::string program_path() { return TOVRIK_PROGRAM; }
std::string probe_path() { return TOVRIK_PROBE; }
std::string probe_dir() { return TOVRIK_PROBE_DIR; }
std::string drag_source_path() { return TOVRIK_DRAG_SOURCE; }
std::string reply_recorder_path() { return TOVRIK_REPLY_RECORDER; }

// How many times its base a wait may last: a positive TOVRIK_TEST_PATIENCE wins; otherwise the
// larger of the one-minute load average and the threads ready now, per online core, clamped to
// 1..8. Example: "4.00 2.00 1.00 10/500 77" on 4 cores gives max(4, 10) / 4 = 2.5.
double patience_factor() {
  if (const char* fixed = std::getenv("TOVRIK_TEST_PATIENCE")) {
    char* end = nullptr;
    double f = std::strtod(fixed, &end);
    // end != fixed rejects text with no leading number; zero, negative or unparsable values fall
    // through to the load-based estimate.
    if (end != fixed && f > 0) return f;
  }
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  // "1.00 0.50 0.20 3/412 9876": the averages, then the threads ready to
  // run now (this one among them) out of all.
  double average = 0, ready = 0;
  std::ifstream loadavg("/proc/loadavg");
  // An unreadable /proc/loadavg or an unknown core count (sysconf gives -1) means no scaling at
  // all.
  if (!(loadavg >> average) || cores < 1) return 1;
  std::string skipped;
  // Reading a double from "10/500" stops at the slash, so ready gets only the running count; if
  // that read fails, ready stays 0 and the average decides alone.
  loadavg >> skipped >> skipped >> ready;
  return std::clamp(std::max(average, ready) / static_cast<double>(cores), 1.0, 8.0);
}

// Scales once with the factor read now; unlike Deadline, it ignores later changes in load.
std::chrono::milliseconds patient(std::chrono::milliseconds base) {
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base.count()) * patience_factor()));
}

Deadline::Deadline(std::chrono::milliseconds base)
    : start_(std::chrono::steady_clock::now()), base_(base), factor_(patience_factor()) {}

// Re-reads the factor on each check and keeps the larger one, so a deadline can grow but never
// shrink. Example: base 10 s at factor 1; if load lifts the factor to 3, the limit becomes 30 s
// from the original start.
bool Deadline::passed() {
  factor_ = std::max(factor_, patience_factor());
  return std::chrono::steady_clock::now() >= start_ + allowed();
}

std::chrono::milliseconds Deadline::allowed() const {
  return std::chrono::milliseconds(static_cast<long long>(static_cast<double>(base_.count()) * factor_));
}

// Never more than 250 ms ahead, so a wait that sleeps until this point wakes often enough to see a
// deadline that has grown meanwhile.
std::chrono::steady_clock::time_point Deadline::next_look() const {
  return std::min(start_ + allowed(), std::chrono::steady_clock::now() + 250ms);
}

// Polls every 20 ms and makes one last call after the deadline, so a condition that became true
// during the final sleep still counts; done may therefore run many times.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds base) {
  Deadline deadline(base);
  while (!deadline.passed()) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Each call makes a new unique directory. made is constructed before cleanup, so it is destroyed
// after it and still lists every directory when the removal runs at exit.
std::string temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrik-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  static std::vector<std::string> made;
  static struct Cleanup {
    ~Cleanup() {
      for (auto& d : made) std::filesystem::remove_all(d);
    }
  } cleanup;
  made.push_back(pattern);
  return pattern;
}

// Returns a PATH entry with dir first, so the stub shadows any same-named program; if PATH is
// unset, the fallback is /usr/bin:/bin.
std::pair<std::string, std::string> write_stub_program(const std::string& dir, const std::string& name,
                                                       const std::string& script) {
  const std::string path = dir + "/" + name;
  std::ofstream(path) << script;
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  const char* search = std::getenv("PATH");
  return {"PATH", dir + ":" + (search ? search : "/usr/bin:/bin")};
}

// A missing or unreadable file yields an empty string rather than an error.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t lines_starting(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  std::istringstream in(text);
  // The bool from starts_with adds 0 or 1; a last line without a newline still counts.
  for (std::string line; std::getline(in, line);) n += line.starts_with(prefix);
  return n;
}

// Inherited variables are dropped by their name before '=' when options.env overrides them or
// options.unset lists them; the overrides are then appended, so each name appears once.
Program::Program(const ProgramOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [k, v] : options.env) replaced |= k == name;
    for (const auto& u : options.unset) replaced |= u == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [k, v] : options.env) env.push_back(k + "=" + v);
  // The assembled script is common.js, then factor and patience, then each probe value as a var
  // whose JSON dump serves as a script literal, then the probe; relative probe names resolve
  // against probe_dir.
  if (!options.probe_script.empty()) {
    // The shared helpers of probes/common.js, then the probe itself.
    std::string path = temp_dir() + "/probe.js";
    std::ofstream out(path);
    std::string script = options.probe_script.front() == '/' ? options.probe_script
                                                             : probe_dir() + "/" + options.probe_script;
    std::ifstream common(probe_dir() + "/common.js"), probe(script);
    // The page's own waits give up well before the test stops listening, so
    // that a wait that failed is reported rather than silently outlasted.
    const double factor = patience_factor();
    // The cast to an integer comes before the halving. Example: a kWait of 10 s at factor 2 gives
    // 20000 ms, so probe.patience is 10000.
    out << common.rdbuf() << "\nprobe.factor = " << factor << ";\nprobe.patience = "
        << static_cast<long long>(static_cast<double>(kWait.count()) * factor) / 2 << ";\n";
    for (const auto& [name, value] : options.probe_values.items()) out << "var " << name << " = " << value.dump() << ";\n";
    out << probe.rdbuf() << "\n";
    env.push_back("TOVRIK_PROBE_SCRIPT=" + path);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec pipes: the program keeps only the dup2 copies on descriptors 1 and 2, not the
  // original ends.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Its own process group, so that the web processes can be ended with it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes a new group whose id is the child's pid, which is what kill(-pid_, ...)
  // addresses.
  posix_spawnattr_setpgroup(&attr, 0);
  // Through setpriv, so that the program is killed should this test process
  // die without ending it (a crash, or ctest's time limit); its web
  // processes leave with it. setpriv execs in place: the pid stays.
  std::string setpriv = "/usr/bin/setpriv", flag = "--pdeathsig", signal = "KILL";
  std::string exe = options.executable;
  char* argv[] = {setpriv.data(), flag.data(), signal.data(), exe.data(), nullptr};
  // pid_ is setpriv's pid, which remains the program's pid after setpriv execs it.
  int rc = posix_spawn(&pid_, setpriv.c_str(), &actions, &attr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Dropping this process's write ends lets the readers see end of file once every process holding
  // the pipes has gone.
  close(out[1]);
  close(err[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + exe + ": " + std::strerror(rc));
  // One reader per pipe, so a full stderr pipe cannot stall the program while the test waits on
  // stdout.
  out_thread_ = std::thread([this, fd = out[0]] { read_loop(fd, true); });
  err_thread_ = std::thread([this, fd = err[0]] { read_loop(fd, false); });
}

Program::~Program() {
  // A zero wait is a single waitpid check; only a program still running gets TERM to its whole
  // group, then 3 s, then KILL and up to 10 s more.
  if (!wait_exit(0ms)) {
    kill(-pid_, SIGTERM);
    if (!wait_exit(3s)) {
      kill(-pid_, SIGKILL);
      wait_exit(10s);
    }
  }
  // Web processes leave on their own once the program is gone; end any
  // straggler of the group so that no test leaves a process behind.
  kill(-pid_, SIGKILL);
  if (out_thread_.joinable()) out_thread_.join();
  if (err_thread_.joinable()) err_thread_.join();
}

// Appends every byte to the captured text under mutex_. stdout is also split into lines: pending
// carries a partial line across reads, and a final line without a newline is never parsed.
void Program::read_loop(int fd, bool is_stdout) {
  std::string pending;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // Interrupted reads are retried; any other error or end of file ends the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    (is_stdout ? out_ : err_).append(buffer, static_cast<size_t>(n));
    if (!is_stdout) continue;
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.rfind("PROBE ", 0) == 0) {
        // Parsing without exceptions turns a malformed line into a discarded value, which
        // report_named skips as a non-object.
        reports_.push_back(Json::parse(line.substr(6), nullptr, false));
        changed_.notify_all();
      }
    }
  }
  close(fd);
  std::lock_guard lock(mutex_);
  (is_stdout ? out_closed_ : err_closed_) = true;
  changed_.notify_all();
}

// Takes the oldest report whatever its name; nullopt when none arrives within the scaled timeout.
std::optional<Json> Program::next_report(std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  std::unique_lock lock(mutex_);
  if (!wait_for_change(changed_, lock, deadline, [&] { return !reports_.empty(); })) return std::nullopt;
  Json r = std::move(reports_.front());
  reports_.pop_front();
  return r;
}

// Consumes reports in order until one carries this name; every report passed over is gone for
// later calls. An "error" report ends the wait at once, and its message goes to stderr.
std::optional<Json> Program::report_named(const std::string& name, std::chrono::milliseconds timeout) {
  Deadline deadline(timeout);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!wait_for_change(changed_, lock, deadline, [&] { return !reports_.empty(); })) {
      std::cerr << "no report \"" << name << "\" within " << deadline.allowed().count() << " ms\n";
      return std::nullopt;
    }
    Json r = std::move(reports_.front());
    reports_.pop_front();
    if (!r.is_object()) continue;
    if (r.value("name", "") == name) return r;
    if (r.value("name", "") == "error") {
      std::cerr << "the probe failed while the test waited for \"" << name << "\": " << r.value("message", "") << "\n";
      return std::nullopt;
    }
  }
}

// Caches the status once reaped, so later calls, including the destructor's, never call waitpid on
// a reaped pid again.
std::optional<int> Program::wait_exit(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  Deadline deadline(timeout);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      status_ = status;
      return status_;
    }
    if (deadline.passed()) return std::nullopt;
    std::this_thread::sleep_for(10ms);
  }
}

// The program's last words can still sit in the pipe when waitpid reports
// its end: once it has ended, wait (briefly) for the reader to reach the end
// of the pipe. A web process that outlives it may hold the pipe open.
std::string Program::written(const std::string& text, const bool& closed) {
  std::unique_lock lock(mutex_);
  // Only after the program has ended, and for at most about 2 s scaled, does the call wait for end
  // of file; a running program's text is returned as captured so far.
  if (status_) changed_.wait_for(lock, patient(2s), [&] { return closed; });
  return text;
}

std::string Program::standard_error() { return written(err_, err_closed_); }

std::string Program::standard_output() { return written(out_, out_closed_); }

// Other tests' windows come and go on the shared display while this one walks
// the window tree: a window gone in between is no error worth ending for.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// An empty display name copies the environment unchanged.
std::vector<std::string> environment_on(const std::string& display) {
  if (display.empty()) return environment_with({});
  return environment_with({{"DISPLAY", display}});
}

// Both stdout and stderr are appended to output, and fd3, when given, becomes descriptor 3 in the
// child. Returns -1 when the spawn fails.
pid_t spawn_helper(std::vector<std::string> args, std::vector<std::string> env, const std::string& output, int fd3) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // The dup2 follows the open, so stderr lands in the same file as stdout.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, fd3, 3);
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// True only for a normal exit with status 0; it blocks with no time limit.
bool run_helper(std::vector<std::string> args, std::vector<std::string> env, const std::string& output) {
  pid_t pid = spawn_helper(std::move(args), std::move(env), output);
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// TERM, then up to a fixed 3 s (not scaled) before KILL and a blocking reap; resetting pid to -1
// makes a second call do nothing.
void stop_helper(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (waitpid(pid, nullptr, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  pid = -1;
}

// Like Program's own environment: each named entry replaces the inherited one, then all entries
// are appended.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    const std::string_view name = entry.substr(0, entry.find('='));
    if (std::none_of(entries.begin(), entries.end(), [&](const auto& kv) { return kv.first == name; })) {
      env.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : entries) env.push_back(name + "=" + value);
  return env;
}

// The server writes its display number and a newline to descriptor 3; returns ":N", or an empty
// string if nothing arrives.
std::string spawn_x_server(std::vector<std::string> args, std::vector<std::string> env, const std::string& output,
                           pid_t& pid, std::chrono::milliseconds timeout) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  // Well above 3, so that the child's dup2 onto 3 is a real copy.
  int write_end = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
  close(fds[1]);
  pid = spawn_helper(std::move(args), std::move(env), output, write_end);
  // With the only write end left in the server, a server that dies before writing gives end of
  // file here instead of waiting out the timeout.
  close(write_end);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  char c;
  const int timeout_ms = static_cast<int>(patient(timeout).count());
  while (pid > 0 && poll(&p, 1, timeout_ms) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

// Copies at most five longs into the event and ignores any beyond; XSync ensures the event has
// been sent before returning.
void send_client_message(Display* d, ::Window target, long mask, ::Window window, const char* type,
                         std::initializer_list<long> data) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, type, False);
  e.xclient.format = 32;
  std::copy_n(data.begin(), std::min<size_t>(data.size(), 5), e.xclient.data.l);
  XSendEvent(d, target, False, mask, &e);
  XSync(d, False);
}

// name_ stays empty when Xvfb reports no number; -noreset keeps the server up when its last client
// disconnects.
PrivateDisplay::PrivateDisplay() {
  // Through setpriv, so that the server ends with this test process.
  name_ = spawn_x_server({"setpriv", "--pdeathsig", "KILL", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp",
                          "-screen", "0", "1920x1080x24"},
                         environment_on(""), "/dev/null", pid_, 20s);
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

// XSetErrorHandler is process-wide, so the ignoring handler covers every connection in this
// process.
X11::X11(const std::string& display_name) : display_name_(display_name) {
  XSetErrorHandler(&ignore_x_error);
  display_ = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
  if (display_ == nullptr) throw std::runtime_error("cannot open the X display (is DISPLAY set?)");
}

X11::~X11() { XCloseDisplay(display_); }

namespace {

// _NET_WM_NAME as UTF-8 (the 1024 is in 32-bit units), falling back to the legacy name; empty if a
// window has neither.
std::string window_title(Display* d, ::Window w) {
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(d, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name != nullptr) {
    title = name;
    XFree(name);
  }
  return title;
}

// Xlib returns format-32 data as an array of long, hence the unsigned long read; 0 when the
// property is missing.
pid_t window_pid(Display* d, ::Window w) {
  Atom net_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  pid_t pid = 0;
  if (XGetWindowProperty(d, w, net_pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (count == 1) pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// Depth-first; a matching window is taken without searching its children. Windows down to depth 4
// are checked, but nothing below them; pid 0 matches any process.
void collect(Display* d, ::Window w, const std::string& title, pid_t pid, std::vector<::Window>& out, int depth) {
  if (window_title(d, w) == title && (pid == 0 || window_pid(d, w) == pid)) {
    out.push_back(w);
    return;
  }
  if (depth > 3) return;
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) collect(d, children[i], title, pid, out, depth + 1);
  if (children) XFree(children);
}

}  // namespace

std::vector<::Window> X11::windows_titled(const std::string& title, pid_t pid) {
  std::vector<::Window> found;
  // The XSync lets requests sent earlier, such as a resize, reach the server before the tree is
  // read.
  XSync(display_, False);
  collect(display_, DefaultRootWindow(display_), title, pid, found, 0);
  return found;
}

// Looks only at direct children of the root, not at nested windows.
std::vector<::Window> X11::shown_windows_of(pid_t pid) {
  std::vector<::Window> found;
  XSync(display_, False);
  ::Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n)) return found;
  for (unsigned i = 0; i < n; ++i) {
    if (window_pid(display_, children[i]) == pid && geometry(children[i]).viewable) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

// When several windows match, the last viewable one in walk order is returned.
std::optional<::Window> X11::wait_viewable(const std::string& title, pid_t pid, std::chrono::milliseconds timeout) {
  std::optional<::Window> shown;
  wait_until(
      [&] {
        for (::Window w : windows_titled(title, pid)) {
          if (geometry(w).viewable) shown = w;
        }
        return shown.has_value();
      },
      timeout);
  return shown;
}

// A window that cannot be queried gives a default Geometry; x and y are root coordinates.
Geometry X11::geometry(::Window w) {
  XWindowAttributes a{};
  Geometry g;
  if (!XGetWindowAttributes(display_, w, &a)) return g;
  ::Window child;
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
  g.width = static_cast<unsigned>(a.width);
  g.height = static_cast<unsigned>(a.height);
  g.viewable = a.map_state == IsViewable;
  return g;
}

void X11::resize(::Window w, unsigned width, unsigned height) {
  XResizeWindow(display_, w, width, height);
  // XFlush sends the request but does not wait for the window to take the new size.
  XFlush(display_);
}

// Asks the way a window manager does, via WM_PROTOCOLS with WM_DELETE_WINDOW, so the program can
// handle the close itself.
void X11::request_close(::Window w) {
  send_client_message(display_, w, NoEventMask, w, "WM_PROTOCOLS",
                      {static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False)), CurrentTime});
}

// Keeps the low 24 colour bits; an unreadable spot reads as 0, the same as black.
unsigned long X11::pixel(::Window w, int x, int y) {
  XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}

unsigned long X11::wait_pixel(::Window w, int x, int y, unsigned long expected, std::chrono::milliseconds timeout) {
  unsigned long seen = 0;
  wait_until(
      [&] {
        // Raised before each read, because the pixels of a covered window are not its own content.
        XRaiseWindow(display_, w);
        XSync(display_, False);
        seen = pixel(w, x, y);
        return seen == expected;
      },
      timeout);
  // Returns the last colour seen even on timeout, so a failed expectation shows what was there.
  return seen;
}

// The order matters: the display must exist before the X11 connection, and DISPLAY must be set
// before the program starts.
testing::AssertionResult OwnDisplay::start(ProgramOptions options) {
  if (display.name().empty()) return testing::AssertionFailure() << "Xvfb did not start";
  x.emplace(display.name());
  options.env.emplace_back("DISPLAY", display.name());
  program.emplace(options);
  auto shown = x->wait_viewable("Tovrik Desktop", program->pid());
  if (!shown) return testing::AssertionFailure() << "no window\n" << program->standard_error();
  window = *shown;
  return testing::AssertionSuccess();
}

// The background is the most common colour in the box, a tie going to whichever the map visits
// first; ink counts the pixels whose largest channel difference from it exceeds 64. Example: on
// 0xFFFFFF, 0x999999 differs by 102 and counts; 0xD0D0D0 differs by 47 and does not.
size_t X11::ink(::Window w, int x, int y, unsigned width, unsigned height) {
  XImage* image = XGetImage(display_, w, x, y, width, height, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  std::vector<unsigned long> pixels;
  std::unordered_map<unsigned long, size_t> counts;
  for (unsigned j = 0; j < height; ++j) {
    for (unsigned i = 0; i < width; ++i) {
      pixels.push_back(XGetPixel(image, static_cast<int>(i), static_cast<int>(j)) & 0xFFFFFF);
      ++counts[pixels.back()];
    }
  }
  XDestroyImage(image);
  unsigned long background = 0;
  size_t most = 0;
  for (auto [colour, count] : counts) {
    if (count > most) std::tie(background, most) = std::pair{colour, count};
  }
  auto channel = [](unsigned long colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); };
  size_t ink = 0;
  for (unsigned long p : pixels) {
    int distance = 0;
    for (int shift : {0, 8, 16}) distance = std::max(distance, std::abs(channel(p, shift) - channel(background, shift)));
    // Well apart from the background, not just a faint edge of anti-aliasing.
    if (distance > 64) ++ink;
  }
  return ink;
}

// Runs xdotool against this connection's display and waits for it; true only on exit status 0.
bool X11::input(const std::vector<std::string>& xdotool_arguments) {
  std::vector<std::string> args{"xdotool"};
  args.insert(args.end(), xdotool_arguments.begin(), xdotool_arguments.end());
  pid_t pid = spawn_helper(std::move(args), environment_on(display_name_), "/dev/null");
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Coordinates are relative to the window; --sync waits until the pointer has arrived before button
// 1 is clicked.
bool X11::click(::Window w, int x, int y) {
  return input({"mousemove", "--window", std::to_string(w), "--sync", std::to_string(x), std::to_string(y), "click",
                "1"});
}

// Captures through the shell with ImageMagick's import; any failure is ignored.
void X11::screenshot(::Window w, const std::string& path) {
  std::string command = "import -window " + std::to_string(w) + " '" + path + "' >/dev/null 2>&1";
  (void)!std::system(command.c_str());
}

// Breadth-first over a snapshot of /proc, so processes started after the scan are missed; pid
// itself is removed from the result.
std::vector<pid_t> descendants_of(pid_t pid) {
  // Walk /proc for processes whose parent chain reaches pid.
  std::vector<std::pair<pid_t, pid_t>> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The command name in stat is in parentheses and may hold spaces or ')', so parsing starts
    // after the last ')'.
    auto close_paren = line.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state;
    int ppid;
    // After the name come the state and then the parent pid; a process that vanished mid-scan
    // leaves an empty line and is skipped.
    if (sscanf(line.c_str() + close_paren + 1, " %c %d", &state, &ppid) != 2) continue;
    all.emplace_back(std::stoi(name), ppid);
  }
  std::vector<pid_t> result{pid};
  for (size_t i = 0; i < result.size(); ++i) {
    for (auto [p, parent] : all) {
      if (parent == result[i]) result.push_back(p);
    }
  }
  result.erase(result.begin());
  return result;
}

}  // namespace e2e
