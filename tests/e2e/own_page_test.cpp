// The window shows only the program's own page. A script navigation to a
// foreign page, a link dragged in from another program, a Ctrl+click or a
// middle click on a menu item, and downloads: each leaves the page as it was
// (with what the user typed), writes nothing, and no foreign page ever gets
// an answer from the bridge.
//
// A step that must not happen leaves nothing to wait for, so each test waits
// for what comes right after it: the twin reports each of the web view's
// policy decisions once it is made (TOVRIK_PROBE_WATCH), and a real click on
// the logo reaches the page after every earlier input and reports its state.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

// A foreign site on the loopback interface: serves one page, which reports
// back (POST /report) whether it found the bridge and the plug-ins' scripts,
// and what its calls got. Given the bridge key (`needs_key`), it serves the
// page only once it has the key, and the page posts a message with it
// straight to the view's script message handler, as the bridge would.
class ForeignSite {
 public:
  explicit ForeignSite(bool needs_key = false) : needs_key_(needs_key) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot listen on the loopback interface");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }

  ~ForeignSite() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  void give_key(const std::string& key) {
    std::lock_guard lock(mutex_);
    key_ = key;
    changed_.notify_all();
  }

  // Every request line received so far.
  std::vector<std::string> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // The foreign page's report, once it has sent one (a base time, stretched).
  std::optional<Json> report(std::chrono::milliseconds timeout) {
    Deadline deadline(timeout);
    std::unique_lock lock(mutex_);
    if (!wait_for_change(changed_, lock, deadline, [&] { return !reports_.empty(); })) return std::nullopt;
    return reports_.front();
  }

 private:
  static constexpr const char* kPage = R"HTML(<!doctype html><title>foreign</title><script>
(async function () {
  var key = @KEY@;
  function within(promise) {
    return Promise.race([
      promise.then(function (v) { return { state: 'resolved', value: v }; },
                   function (e) { return { state: 'rejected', value: String(e) }; }),
      new Promise(function (r) { setTimeout(function () { r({ state: 'pending' }); }, 3000); })]);
  }
  var bridge = window.__TOVRIK__;
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers ? handlers.tovrik : undefined;
  var report = { href: location.href, bridge: typeof bridge, probe: typeof window.__probe,
    nativeAlert: /\[native code\]/.test(String(window.alert)), channel: typeof channel };
  if (bridge) {
    report.info = await within(bridge.invoke('get_system_info'));
    report.open = await within(bridge.invoke('open_browser', { url: location.origin + '/opened' }));
  }
  if (channel && key) {
    report.keyed = await within(channel.postMessage(key + JSON.stringify({ cmd: 'greet', payload: { name: 'F' } })));
  }
  fetch('/report', { method: 'POST', body: JSON.stringify(report) });
})();
</script>)HTML";

  // The page, with the key once it is there (a base time, stretched).
  std::string page(std::unique_lock<std::mutex>& lock) {
    std::string key = "null";
    if (needs_key_ && changed_.wait_for(lock, patient(30s), [&] { return key_.has_value(); })) key = Json(*key_).dump();
    std::string text = kPage;
    text.replace(text.find("@KEY@"), 5, key);
    return text;
  }

  void serve() {
    // Bounded: at most 64 connections, each read for at most 5 s.
    for (int served = 0; !stop_ && served < 64;) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) != 1) continue;
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++served;
      answer(connection);
      close(connection);
    }
  }

  void answer(int connection) {
    std::string request;
    char buffer[4096];
    size_t header_end = std::string::npos, length = 0;
    while (request.size() < 65536) {
      pollfd p{connection, POLLIN, 0};
      if (poll(&p, 1, 5000) != 1) return;
      ssize_t n = read(connection, buffer, sizeof buffer);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
      if (header_end == std::string::npos && (header_end = request.find("\r\n\r\n")) != std::string::npos) {
        auto at = request.find("Content-Length: ");
        if (at != std::string::npos && at < header_end) length = std::stoul(request.substr(at + 16));
      }
      if (header_end != std::string::npos && request.size() >= header_end + 4 + length) break;
    }
    if (header_end == std::string::npos) return;
    std::string line = request.substr(0, request.find("\r\n"));
    std::string body = "";
    {
      std::unique_lock lock(mutex_);
      requests_.push_back(line);
      if (line.starts_with("POST /report ")) {
        reports_.push_back(Json::parse(request.substr(header_end + 4), nullptr, false));
        changed_.notify_all();
      } else if (line.starts_with("GET /x.html ")) {
        body = page(lock);
      }
    }
    std::string response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body;
    (void)!write(connection, response.data(), response.size());
  }

  const bool needs_key_;
  std::optional<std::string> key_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> requests_;
  std::vector<Json> reports_;
};

// The program's own page at the root, as the web view writes it.
const std::string kRoot = "tovrik://localhost/";

class OwnPage : public testing::Test {
 protected:
  // Starts the twin on a display of its own with own_page.js in `mode`.
  void start(const std::string& mode, const std::string& foreign = "",
             std::vector<std::pair<std::string, std::string>> env = {}) {
    env.emplace_back("TOVRIK_PROBE_WATCH", "1");
    ASSERT_TRUE(own.start({.probe_script = "own_page.js",
                           .probe_values = {{"scenario", {{"mode", mode}, {"foreign", foreign}}}},
                           .env = env}));
  }

  Json report(const std::string& name) {
    auto r = own.program->report_named(name, 60s);
    EXPECT_TRUE(r) << "no report " << name << "\n" << own.program->standard_output();
    return r.value_or(Json::object());
  }

  // The next policy decision whose address satisfies the test.
  Json decision(const std::function<bool(const std::string&)>& about) {
    for (;;) {
      auto r = own.program->report_named("decision", 60s);
      if (!r) {
        ADD_FAILURE() << "no decision\n" << own.program->standard_output();
        return Json::object();
      }
      if (about((*r)["uri"].get<std::string>())) return *r;
    }
  }

  // Clicks the logo; the page reports its state on that mousedown.
  Json witness(const Json& logo) {
    EXPECT_TRUE(own.x->click(own.window, logo["x"].get<int>(), logo["y"].get<int>()));
    return report("witness");
  }

  OwnDisplay own;
};

TEST_F(OwnPage, AScriptNavigationToAForeignPageLeavesThePageAndTheBridgeToItself) {
  ForeignSite site;
  const std::string foreign = site.url("/x.html");
  start("navigate", foreign);
  Json logo = report("logo");

  Json refused = decision([&](const std::string& uri) { return uri == foreign; });
  EXPECT_EQ(refused["decided_by"], "shell") << refused;
  if (refused["decided_by"] != "shell") {
    // The engine loads it: show what the foreign page found.
    auto seen = site.report(30s);
    ASSERT_TRUE(seen) << "the foreign page never reported";
    EXPECT_EQ((*seen)["bridge"], "undefined") << *seen;
    for (const char* call : {"info", "open"}) {
      if (seen->contains(call)) {
        EXPECT_EQ((*seen)[call]["state"], "pending") << *seen;
      }
    }
    return;
  }
  Json after = witness(logo);
  EXPECT_EQ(after["href"], kRoot);
  EXPECT_EQ(after["step"], 0) << "the page was loaded again";
  EXPECT_EQ(site.requests(), std::vector<std::string>{}) << "the foreign site was asked for something";
}

// The layers behind the navigation rule, each on its own: the twin lets one
// navigation to a foreign page past the rule. The page gets neither the
// bridge nor the plug-ins' scripts (the scripts' allow list), and a message
// it posts with the right key straight to the view's handler gets no answer
// (the host's check of the page's address).
TEST_F(OwnPage, AForeignPageLetPastTheNavigationRuleGetsNoScriptAndIsNotHeard) {
  ForeignSite site(/*needs_key=*/true);
  const std::string foreign = site.url("/x.html");
  start("navigate", foreign, {{"TOVRIK_PROBE_LET_THROUGH", foreign}});
  site.give_key(report("bridge key")["key"]);

  Json let = decision([&](const std::string& uri) { return uri == foreign; });
  ASSERT_EQ(let["decided_by"], "engine") << let;
  auto seen = site.report(30s);
  ASSERT_TRUE(seen) << "the foreign page never reported\n" << testing::PrintToString(site.requests()) << "\n"
                    << own.program->standard_output();
  EXPECT_EQ((*seen)["href"], foreign);
  EXPECT_EQ((*seen)["bridge"], "undefined") << *seen;
  EXPECT_EQ((*seen)["probe"], "undefined") << *seen;
  EXPECT_EQ((*seen)["nativeAlert"], true) << "the dialog plug-in's script ran: " << *seen;
  // The view's script message handler is there for any page it shows.
  ASSERT_EQ((*seen)["channel"], "object") << *seen;
  EXPECT_EQ((*seen)["keyed"], (Json{{"state", "pending"}})) << *seen;
}

// Whether the drag source has written a line that starts with `text`.
bool has_line(const std::string& file, const std::string& text, std::string* found = nullptr) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(text)) {
      if (found) *found = line;
      return true;
    }
  }
  return false;
}

// Waits until it has (a base time, stretched).
bool wait_line(const std::string& file, const std::string& text, std::string* found = nullptr) {
  return wait_until([&] { return has_line(file, text, found); });
}

struct DragSource {
  DragSource(const std::string& display, const std::string& address, const std::string& output)
      : pid(spawn_helper({drag_source_path(), address, "1780", "940"}, environment_on(display), output)) {}
  ~DragSource() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid;
};

// With drops taken by the window (the program's setting) the page sees no
// drag at all; with drops left to the web view (the twin's
// TOVRIK_PROBE_NO_DRAG_DROP) the page sees the drag, and the engine's attempt
// to open the dropped link is refused.
class DroppedLink : public OwnPage, public testing::WithParamInterface<bool> {};

TEST_P(DroppedLink, LeavesTheWindowOnTheProgramsPage) {
  const bool window_takes_drops = GetParam();
  ForeignSite site;
  const std::string dropped = site.url("/x.html");
  std::vector<std::pair<std::string, std::string>> env;
  if (!window_takes_drops) env.emplace_back("TOVRIK_PROBE_NO_DRAG_DROP", "1");
  start("drop", "", env);
  Json logo = report("logo");

  const std::string output = temp_dir() + "/drag-source.txt";
  DragSource source(own.display.name(), dropped, output);
  std::string ready;
  ASSERT_TRUE(wait_line(output, "ready ", &ready)) << "the drag source did not start";
  int from_x = 0, from_y = 0;
  ASSERT_EQ(std::sscanf(ready.c_str(), "ready %d %d", &from_x, &from_y), 2) << ready;
  Geometry window = own.x->geometry(own.window);
  const int to_x = window.x + static_cast<int>(window.width) / 2, to_y = window.y + static_cast<int>(window.height) / 2;

  // Press on the source, move in steps onto the window (the source starts the
  // drag past its threshold), and let go once the window accepts the drop.
  ASSERT_TRUE(own.x->input({"mousemove", "--sync", std::to_string(from_x), std::to_string(from_y), "mousedown", "1"}));
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(own.x->input({"mousemove", "--sync", std::to_string(from_x + (to_x - from_x) * i / 10),
                              std::to_string(from_y + (to_y - from_y) * i / 10)}));
  }
  ASSERT_TRUE(wait_line(output, "accepted")) << "the window never accepted the drag";
  ASSERT_TRUE(own.x->input({"mouseup", "1"}));
  ASSERT_TRUE(wait_line(output, "end")) << "the drag never ended";
  std::string failed;
  EXPECT_FALSE(has_line(output, "failed", &failed)) << failed;

  if (window_takes_drops) {
    Json after = witness(logo);
    EXPECT_EQ(after["dragEvents"], Json::array()) << "the web view saw the drag";
    EXPECT_EQ(after["href"], kRoot);
    EXPECT_EQ(after["step"], 0);
  } else {
    Json refused = decision([&](const std::string& uri) { return uri == dropped; });
    EXPECT_EQ(refused["decided_by"], "shell") << refused;
    Json after = witness(logo);
    EXPECT_NE(after["dragEvents"], Json::array()) << "the web view never saw the drag";
    EXPECT_EQ(after["href"], kRoot);
    EXPECT_EQ(after["step"], 0);
  }
  EXPECT_EQ(site.requests(), std::vector<std::string>{}) << "the foreign site was asked for something";
}

INSTANTIATE_TEST_SUITE_P(Drops, DroppedLink, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "TakenByTheWindow" : "LeftToTheWebView"; });

// Each row presses on the menu item of the tasks page, over the accounts page
// with an account just added. A link followed with a modifier or the middle
// button reaches the shell's rule as a navigation, which it refuses; a right
// click follows nothing but reaches the page as its own; the side buttons,
// which the engine would follow as a plain click, never reach the page. The
// Super key is no row: the engine does not report it, so the page sees a
// plain click and its own router moves to the tasks page, as for any click.
// Then the wheel still scrolls.
TEST_F(OwnPage, ModifiedClicksAndFurtherButtonsOnAMenuItemKeepTheAccountJustAdded) {
  start("clicks");
  Json tasks = report("tasks");
  Json settings = report("settings");
  Json scroller = report("scroller");
  Json logo = report("logo");
  const std::string window = std::to_string(own.window);
  auto at = [&](const Json& target) {
    return std::vector<std::string>{"mousemove", "--window", window, "--sync", std::to_string(target["x"].get<int>()),
                                    std::to_string(target["y"].get<int>())};
  };
  auto then = [](std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
  };
  const std::string kTasks = "tovrik://localhost/tasks", kSettings = "tovrik://localhost/settings";

  using Seen = std::vector<std::string>;
  const Seen left = {"mousedown 0", "mouseup 0"};
  const struct {
    const char* name;
    std::vector<std::string> press;
    bool reaches_the_rule;  // as a navigation
    Seen seen;              // by the page on the item, sorted
  } rows[] = {
      {"ctrl+click", {"keydown", "ctrl", "click", "1", "keyup", "ctrl"}, true, left},
      {"shift+click", {"keydown", "shift", "click", "1", "keyup", "shift"}, true, left},
      {"alt+click", {"keydown", "alt", "click", "1", "keyup", "alt"}, true, left},
      // X puts Meta on Alt's modifier, and xdotool holds Shift to reach it:
      // the engine reports Shift and Alt.
      {"meta+click", {"keydown", "meta", "click", "1", "keyup", "meta"}, true, left},
      {"middle click", {"click", "2"}, true, {"mousedown 1", "mouseup 1"}},
      // The page's own: it follows no link, and the page hears it.
      {"right click", {"click", "3"}, false, {"contextmenu 2", "mousedown 2", "mouseup 2"}},
      {"back button", {"click", "8"}, false, {}},
      {"forward button", {"click", "9"}, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(own.x->input(then(at(tasks), row.press)));
    // A middle click on another item: its refused decision comes after any
    // that the row's press set off.
    ASSERT_TRUE(own.x->input(then(at(settings), {"click", "2"})));
    std::vector<Json> about_tasks;
    for (;;) {
      Json d = decision([&](const std::string& uri) { return uri == kTasks || uri == kSettings; });
      if (d.empty()) break;  // none came: the test has failed
      if (d["uri"] == kSettings) {
        EXPECT_EQ(d["decided_by"], "shell") << d;
        break;
      }
      about_tasks.push_back(d);
      if (d["decided_by"] != "shell") break;  // let through: the page is on its way out
    }
    if (row.reaches_the_rule) {
      EXPECT_FALSE(about_tasks.empty()) << "the press followed no link";
    } else {
      EXPECT_EQ(about_tasks, std::vector<Json>{}) << "the press followed the link";
    }
    for (const Json& d : about_tasks) EXPECT_EQ(d["decided_by"], "shell") << d;
    Json after = witness(logo);
    EXPECT_EQ(after["pressed"], Json(row.seen)) << "what the page saw of the press";
    EXPECT_EQ(after["rows"], Json{"Kept Shop"});
    EXPECT_EQ(after["href"], "tovrik://localhost/accounts");
    EXPECT_EQ(after["step"], 0) << "the page was loaded again";
    if (HasFailure()) return;  // the next rows would start from another page
  }

  // The wheel (X buttons 4 to 7) scrolls down and to the right.
  ASSERT_TRUE(own.x->input(then(at(scroller), {"click", "5", "click", "7"})));
  for (;;) {
    auto scrolled = own.program->report_named("scrolled");
    ASSERT_TRUE(scrolled) << "the wheel did not scroll\n" << own.program->standard_output();
    if ((*scrolled)["top"] > 0 && (*scrolled)["left"] > 0) break;
  }
}

TEST_F(OwnPage, NewWindowsAreNeitherOpenedNorLoadedInPlace) {
  start("windows");
  Json blank = report("blank");
  Json opener = report("opener");
  Json logo = report("logo");

  // A link to the page's own address that opens in a new window.
  ASSERT_TRUE(own.x->click(own.window, blank["x"].get<int>(), blank["y"].get<int>()));
  Json refused = decision([](const std::string& uri) { return uri == "tovrik://localhost/tasks?blank"; });
  EXPECT_EQ(refused["type"], "new-window") << refused;
  EXPECT_EQ(refused["decided_by"], "shell") << refused;
  // window.open from a click: no window, and the script learns so.
  ASSERT_TRUE(own.x->click(own.window, opener["x"].get<int>(), opener["y"].get<int>()));
  EXPECT_EQ(report("opened")["returned"], nullptr);

  Json after = witness(logo);
  EXPECT_EQ(after["href"], kRoot);
  EXPECT_EQ(after["step"], 0);
  EXPECT_EQ(own.x->windows_titled("Tovrik Desktop", own.program->pid()).size(), 1u);
}

TEST_F(OwnPage, DownloadsWriteNothingAndReplaceNothing) {
  // A home of the test's own, whose Downloads folder already holds the file.
  const fs::path home = temp_dir();
  fs::create_directories(home / ".config");
  fs::create_directories(home / "Downloads");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n";
  const std::string kept = "kept as it was\n";
  std::ofstream(home / "Downloads" / "important.txt") << kept;

  start("download", "",
        {{"HOME", home.string()},
         {"XDG_CONFIG_HOME", (home / ".config").string()},
         {"XDG_DATA_HOME", (home / ".local" / "share").string()},
         {"XDG_CACHE_HOME", (home / ".cache").string()}});
  // Decisions, downloads and the page's list come in no fixed order.
  std::vector<Json> decisions, downloads;
  std::optional<Json> clicked;
  while (!clicked || downloads.size() < 2 || decisions.size() < 2) {
    auto r = own.program->next_report(60s);
    ASSERT_TRUE(r) << own.program->standard_output();
    const std::string name = (*r)["name"];
    if (name == "clicked") clicked = r;
    if (name == "download") downloads.push_back(*r);
    if (name == "decision" && !(*r)["uri"].get<std::string>().starts_with("tovrik:")) decisions.push_back(*r);
  }
  // The blob and data addresses are other origins: refused as navigations.
  ASSERT_EQ((*clicked)["links"].size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(decisions[i]["uri"], (*clicked)["links"][i]);
    EXPECT_EQ(decisions[i]["decided_by"], "shell") << decisions[i];
  }
  // The page's own address, and a download that the engine starts itself
  // with no navigation: both end before anything is written.
  for (const Json& download : downloads) EXPECT_EQ(download["outcome"], "failed") << download;

  std::vector<std::string> named;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    if (entry.path().filename().string().find("important") != std::string::npos) named.push_back(entry.path());
  }
  EXPECT_EQ(named, std::vector<std::string>{(home / "Downloads" / "important.txt").string()});
  EXPECT_EQ(read_text(home / "Downloads" / "important.txt"), kept);
  EXPECT_EQ(std::distance(fs::directory_iterator(home / "Downloads"), fs::directory_iterator()), 1);
}

// Script dialogs and print, from a frame without an address (where the dialog
// plug-in's page script does not run) and from the page: nothing is drawn
// over the page, no window opens, the page's script goes on at once (a
// bridge call right after each is answered), confirm and prompt answer as
// cancelled, and nothing is written in the home folder. A page that asks to
// be kept when it is left is left all the same.
TEST_F(OwnPage, ScriptDialogsAndPrintDrawNothingAndHoldNothing) {
  const fs::path home = temp_dir(), elsewhere = temp_dir();
  start("dialogs", "",
        {{"HOME", home.string()},
         {"XDG_CONFIG_HOME", (elsewhere / "config").string()},
         {"XDG_DATA_HOME", (elsewhere / "data").string()},
         {"XDG_CACHE_HOME", (elsewhere / "cache").string()}});
  Json button = report("start");
  // The side panel's colour: the engine's own dialog dims the whole view.
  constexpr unsigned long kPanel = 0xF8F9FA;
  ASSERT_EQ(own.x->wait_pixel(own.window, 20, 600, kPanel), kPanel);
  ASSERT_TRUE(own.x->click(own.window, button["x"].get<int>(), button["y"].get<int>()));

  // Until the page has gone through every step, or something shows instead.
  std::optional<Json> done;
  std::string shown;
  wait_until([&] {
    while (auto r = own.program->next_report(0ms)) {
      if ((*r)["name"] == "dialogs") done = r;
      if ((*r)["name"] == "error") shown = "the probe failed: " + r->dump();
    }
    if (own.x->pixel(own.window, 20, 600) != kPanel) shown = "something is drawn over the page";
    if (own.x->shown_windows_of(own.program->pid()).size() != 1) shown = "another window opened";
    return done || !shown.empty();
  }, 60s);
  ASSERT_EQ(shown, "");
  ASSERT_TRUE(done) << "the page was held\n" << own.program->standard_output();

  const Json greeting = "Hello, after! Welcome to Tovrik Desktop.";
  const Json expected[][2] = {
      {"frame alert", "<undefined>"}, {"frame confirm", false}, {"frame prompt", nullptr},
      {"page prompt", nullptr},       {"page print", "<undefined>"}, {"frame print", "<undefined>"},
  };
  const Json& results = (*done)["results"];
  ASSERT_EQ(results.size(), std::size(expected)) << results;
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(results[i]["step"], expected[i][0]);
    EXPECT_EQ(results[i]["value"], expected[i][1]) << results[i];
    EXPECT_EQ(results[i]["answer"], greeting) << results[i];
  }

  EXPECT_EQ(own.x->pixel(own.window, 20, 600), kPanel);
  EXPECT_EQ(own.x->shown_windows_of(own.program->pid()).size(), 1u);
  // The next click, where the pointer still is, reloads the page, which asks
  // to be kept.
  ASSERT_TRUE(own.x->input({"click", "1"}));
  EXPECT_EQ(report("reloaded")["step"], 1);
  EXPECT_EQ(std::distance(fs::recursive_directory_iterator(home), fs::recursive_directory_iterator()), 0)
      << "something was written in the home folder";
}

}  // namespace
