// A page that goes leaves nothing behind in the host: the calls without the
// key that it made are no longer held, and its open_browser calls that no
// worker has taken are dropped, so the next page's first call does not wait
// for them. The host holds at most 4,096 such calls for one page, and at
// most 1,024 tasks wait for one of the pool's 16 workers. A page whose web
// process ends without the program asking is loaded again where it was,
// unless that happens again within 10 s of the reload.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

// A stand-in for the desktop opener: logs when it starts and ends, and holds
// addresses with "old" in them until the test opens the fifo for writing.
constexpr const char* kStubOpener =
    "#!/bin/sh\n"
    "printf 'start %s\\n' \"$1\" >> \"$STUB_LOG\"\n"
    "case \"$1\" in\n"
    "  *old*) : < \"$STUB_FIFO\" ;;\n"
    "esac\n"
    "printf 'end %s\\n' \"$1\" >> \"$STUB_LOG\"\n"
    "exit 0\n";

// A folder with the stub opener, its log and its fifo, and a probe script
// that knows the log's path.
struct Stub {
  explicit Stub(std::string probe) : probe(std::move(probe)) { EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0); }
  ProgramOptions options() const {
    return {.probe_script = probe,
            .probe_values = {{"STUB_LOG", log}},
            .env = {search_path, {"STUB_LOG", log}, {"STUB_FIFO", fifo}}};
  }
  // Lets every held launcher go, and those that start later too.
  void release() { writer = open(fifo.c_str(), O_WRONLY); }
  ~Stub() {
    if (writer >= 0) close(writer);
  }

  std::string probe;
  std::string dir = temp_dir();
  std::string log = dir + "/log", fifo = dir + "/fifo";
  std::pair<std::string, std::string> search_path = write_stub_program(dir, "xdg-open", kStubOpener);
  int writer = -1;
};

// The program's web processes that still run: one that was killed may take
// a while to end, and then stays a zombie until the program has seen it end.
std::vector<pid_t> web_processes(pid_t program) {
  std::vector<pid_t> found;
  for (pid_t pid : descendants_of(program)) {
    const std::string proc = "/proc/" + std::to_string(pid);
    if (read_text(proc + "/comm").rfind("WebKitWebProces", 0) != 0) continue;
    // After the name: state, parent, group, session, terminal, its group, flags.
    const std::string stat = read_text(proc + "/stat");
    const size_t name_end = stat.rfind(") ");
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string state, skipped;
    unsigned long flags = 0;
    fields >> state;
    for (int i = 0; i < 5; ++i) fields >> skipped;
    fields >> flags;
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING
    if (fields && state != "Z" && state != "X" && (flags & kExiting) == 0) found.push_back(pid);
  }
  return found;
}

// Whether one runs that is none of those `known`: one that was ended may
// take a while to go.
bool new_web_process(pid_t program, const std::vector<pid_t>& known) {
  for (pid_t pid : web_processes(program)) {
    if (std::find(known.begin(), known.end(), pid) == known.end()) return true;
  }
  return false;
}

// Ends them as a crash would; how many were ended.
size_t kill_web_processes(pid_t program) {
  size_t killed = 0;
  for (pid_t pid : web_processes(program)) killed += kill(pid, SIGKILL) == 0;
  return killed;
}

// The options that preload the reply recorder (reply_recorder.cpp) into the
// program, with its record in the stub's folder.
ProgramOptions recording(const Stub& stub, const std::string& record) {
  ProgramOptions options = stub.options();
  options.env.push_back({"LD_PRELOAD", reply_recorder_path()});
  options.env.push_back({"TOVRIK_RECORD_CALLS", record});
  return options;
}

// How many lines of the text end with the suffix.
size_t lines_ending(const std::string& text, const std::string& suffix) {
  const std::string ending = suffix + "\n";
  size_t count = 0;
  for (size_t at = text.find(ending); at != std::string::npos; at = text.find(ending, at + 1)) ++count;
  return count;
}

// How many replies the program let go of without answering them: those it
// held for calls without the key.
size_t replies_let_go_unanswered(const std::string& record) {
  const size_t released = lines_ending(record, "webkit_script_message_reply_unref main");
  const size_t answered = lines_ending(record, "webkit_script_message_reply_return_value main");
  return released > answered ? released - answered : 0;
}

// Lets the stub's held launchers go and waits for all of them to end: a
// launch that was still queued would start now that workers are free. A
// start that must not happen leaves nothing to wait for, so watch a while.
void expect_no_more_launches(Stub& stub, size_t held) {
  stub.release();
  ASSERT_GE(stub.writer, 0);
  wait_until([&] { return lines_starting(read_text(stub.log), "end ") >= held; }, 60s);
  ASSERT_EQ(lines_starting(read_text(stub.log), "end "), held) << read_text(stub.log);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(lines_starting(read_text(stub.log), "start "), held) << read_text(stub.log);
}

TEST(PageGone, TheNextPageIsAnsweredWhileTheOldPagesLaunchersAreStillHeld) {
  Stub stub("page_gone.js");
  const std::string& log = stub.log;
  Program program(stub.options());
  const Json undefined = {{"state", "resolved"}, {"value", "<undefined>"}};

  // 4,096 calls without the key are held; the next is let go at once, and
  // WebKit settles it with undefined, which says nothing about the key.
  auto held = program.report_named("held", 60s);
  ASSERT_TRUE(held) << program.standard_error();
  EXPECT_EQ((*held)["held"]["pending"], 4096) << *held;
  EXPECT_EQ((*held)["past"], undefined);

  // 16 calls run, 1,024 wait, the rest are refused at once.
  auto flooded = program.report_named("flooded", 90s);
  ASSERT_TRUE(flooded) << program.standard_error();
  EXPECT_EQ((*flooded)["calls"]["pending"], 16 + 1024) << *flooded;
  EXPECT_EQ((*flooded)["calls"]["rejected"], 2000 - 16 - 1024);
  EXPECT_EQ((*flooded)["calls"]["texts"],
            Json::array({"unable to start a task: 1024 tasks are already waiting for a worker"}));
  ASSERT_TRUE((*flooded)["started"].get<bool>()) << read_text(log);

  // The page after the reload is answered while every launcher of the old
  // one is still held: it waited neither for them nor for the old queue.
  auto fresh = program.report_named("new", 90s);
  ASSERT_TRUE(fresh) << program.standard_error() << read_text(log);
  EXPECT_EQ((*fresh)["result"], (Json{{"state", "resolved"}, {"value", nullptr}}));
  std::string text = read_text(log);
  EXPECT_EQ(lines_starting(text, "start https://old.example/"), 16u) << text;
  EXPECT_EQ(lines_starting(text, "end https://old.example/"), 0u) << text;
  EXPECT_EQ(lines_starting(text, "end https://new.example/"), 1u) << text;
  // Releasing the old page's calls settled none of the new page's, not even
  // those it posted from its first script on.
  EXPECT_EQ((*fresh)["early"]["pending"], 10) << *fresh;

  // The new page has a bound of its own.
  auto again = program.report_named("held again", 60s);
  ASSERT_TRUE(again) << program.standard_error();
  EXPECT_EQ((*again)["held"]["pending"], 4096) << *again;
  EXPECT_EQ((*again)["past"], undefined);

  // Let the old launchers go: they run to their end, and none of the old
  // page's waiting calls starts after them.
  stub.release();
  ASSERT_GE(stub.writer, 0);
  auto last = program.report_named("last", 90s);
  ASSERT_TRUE(last) << program.standard_error();
  EXPECT_TRUE((*last)["ended"].get<bool>());
  EXPECT_EQ((*last)["result"], (Json{{"state", "resolved"}, {"value", nullptr}}));
  text = read_text(log);
  EXPECT_EQ(lines_starting(text, "start https://old.example/"), 16u) << text;
  EXPECT_EQ(lines_starting(text, "start "), 18u) << text;
  ASSERT_FALSE(program.wait_exit(10ms)) << program.standard_error();
}

// When the web process ends, its page's waiting calls go with it; the host
// stays, and the launchers that had started run to their end. The page
// loaded again in its place makes no calls of its own.
TEST(PageGone, AWebProcessThatEndsTakesItsPagesWaitingCallsWithIt) {
  Stub stub("page_crash.js");
  Program program(stub.options());
  ASSERT_TRUE(program.report_named("ready", 90s)) << program.standard_error();
  ASSERT_EQ(lines_starting(read_text(stub.log), "start "), 16u) << read_text(stub.log);
  ASSERT_EQ(kill_web_processes(program.pid()), 1u);
  ASSERT_TRUE(program.report_named("web process ended", 30s));
  ASSERT_TRUE(program.report_named("back")) << program.standard_error();
  expect_no_more_launches(stub, 16);
  EXPECT_FALSE(program.wait_exit(10ms)) << program.standard_error();
}

// Going back to a page that was left loads it afresh: a page that goes is
// destroyed, not kept to be brought back with calls the host let go.
TEST(PageGone, APageLeftIsLoadedAfreshOnGoingBack) {
  Program program({.probe_script = "page_back.js"});
  for (auto [step, path] : {std::pair{0, "/"}, std::pair{1, "/accounts"}, std::pair{2, "/"}}) {
    auto shown = program.report_named("shown", 30s);
    ASSERT_TRUE(shown) << program.standard_error();
    EXPECT_EQ((*shown)["path"], path);
    EXPECT_EQ((*shown)["step"], step) << *shown;
    EXPECT_EQ((*shown)["persisted"], false) << *shown;
    EXPECT_EQ((*shown)["held"], "pending") << *shown;
  }
}

// Stub's opener, but holding each address with "/hold-NAME/" in it until the
// fifo NAME in the stub's folder is opened for writing.
struct HeldByName : Stub {
  HeldByName(std::string probe, const std::vector<std::string>& names) : Stub(std::move(probe)) {
    write_stub_program(dir, "xdg-open",
                       "#!/bin/sh\n"
                       "printf 'start %s\\n' \"$1\" >> \"$STUB_LOG\"\n"
                       "case \"$1\" in\n"
                       "  */hold-*/*) name=${1#*/hold-}; : < \"${0%/*}/${name%%/*}\" ;;\n"
                       "esac\n"
                       "printf 'end %s\\n' \"$1\" >> \"$STUB_LOG\"\n");
    for (const auto& name : names) EXPECT_EQ(mkfifo((dir + "/" + name).c_str(), 0600), 0);
  }
  void release(const std::string& name) { writers.push_back(open((dir + "/" + name).c_str(), O_WRONLY)); }
  ~HeldByName() {
    for (int fd : writers) {
      if (fd >= 0) close(fd);
    }
  }
  std::vector<int> writers;
};

// The worker threads of the program's task pool.
size_t task_workers(pid_t program) {
  size_t n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/task")) {
    n += read_text((task.path() / "comm").string()) == "task-worker\n";
  }
  return n;
}

// Each page has an id of its own, which its tasks carry. The old page's
// launchers that end while the new page's run are no longer counted with
// any page: the workers they free end, and the new page still gets no more
// than 16 at once.
TEST(PageGone, TheOldPagesTasksThatEndFreeNoWorkerForTheNextPage) {
  HeldByName stub("page_owners.js", {"a", "b"});
  Program program(stub.options());
  for (const char* group : {"a", "b"}) {
    auto started = program.report_named("started", 90s);
    ASSERT_TRUE(started) << program.standard_error();
    EXPECT_EQ((*started)["group"], group);
    ASSERT_TRUE((*started)["all"].get<bool>()) << read_text(stub.log);
  }
  ASSERT_EQ(lines_starting(read_text(stub.log), "start https://b."), 16u) << read_text(stub.log);
  ASSERT_EQ(task_workers(program.pid()), 32u);

  stub.release("a");
  ASSERT_TRUE(wait_until([&] { return lines_starting(read_text(stub.log), "end https://a.") == 16; }))
      << read_text(stub.log);
  EXPECT_TRUE(wait_until([&] { return task_workers(program.pid()) == 16; })) << task_workers(program.pid());
  EXPECT_EQ(lines_starting(read_text(stub.log), "start https://b."), 16u) << read_text(stub.log);
}

// What the program writes on standard error when the web process of its
// page ends without the program asking: once for each reload, and once when
// the process ends again within 10 s of a reload and the page is left blank.
const std::string kReloading = "The window's page stopped because its web process crashed; reloading ";
const std::string kLeftBlank =
    "The window's page stopped again because its web process crashed less than 10 seconds after it was reloaded;"
    " it is not reloaded again, and the window stays blank until it is closed";
const std::string kAccounts = "tovrik://localhost/accounts";
const Json kGreeting = "Hello, again! Welcome to Tovrik Desktop.";

// The page is drawn again where it was and answers the bridge: it had gone
// to the accounts page through the menu and blanked the window before its
// web process was killed.
TEST(PageReload, AKilledWebProcessBringsThePageBackWhereItWas) {
  OwnDisplay own;
  ASSERT_TRUE(own.start({.probe_script = "page_reload.js"}));
  Program& program = *own.program;
  auto first = program.report_named("shown");
  ASSERT_TRUE(first) << program.standard_error();
  EXPECT_EQ((*first)["path"], "/");
  ASSERT_TRUE(program.report_named("hidden")) << program.standard_error();
  const Geometry size = own.x->geometry(own.window);
  auto ink = [&] { return own.x->ink(own.window, 0, 0, size.width, size.height); };
  ASSERT_TRUE(wait_until([&] { return ink() == 0; })) << "the hidden page is still drawn";

  ASSERT_EQ(kill_web_processes(program.pid()), 1u);
  auto ended = program.report_named("web process ended");
  ASSERT_TRUE(ended);
  EXPECT_EQ((*ended)["reason"], "crashed");
  auto back = program.report_named("shown");
  ASSERT_TRUE(back) << program.standard_error();
  EXPECT_EQ((*back)["path"], "/accounts");
  EXPECT_EQ((*back)["greeting"], kGreeting);
  EXPECT_TRUE(wait_until([&] { return ink() > 0; })) << "nothing drawn after the reload";
  EXPECT_EQ(lines_starting(program.standard_error(), kReloading + kAccounts), 1u) << program.standard_error();
}

// A page whose web process keeps ending is not loaded over and over: an end
// right after the reload leaves the window blank, and it still closes as
// usual. Where the 10 s span ends is the reload rule's unit table's matter;
// this test shows that the window follows the rule.
TEST(PageReload, AnEndSoonAfterTheReloadLeavesTheWindowBlank) {
  X11 x;
  Program program({.probe_script = "page_reload.js"});
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window) << program.standard_error();
  ASSERT_TRUE(program.report_named("hidden")) << program.standard_error();

  // The program sees each end after its kill, so the span it measures from
  // the reload to the second end is shorter than the test's from the first
  // kill on: only a machine that slow may see the page loaded again.
  const auto first_kill = std::chrono::steady_clock::now();
  ASSERT_EQ(kill_web_processes(program.pid()), 1u);
  auto back = program.report_named("shown");
  ASSERT_TRUE(back) << program.standard_error();
  EXPECT_EQ((*back)["path"], "/accounts");
  EXPECT_EQ(lines_starting(program.standard_error(), kReloading + kAccounts), 1u) << program.standard_error();

  const std::vector<pid_t> ended = web_processes(program.pid());
  ASSERT_EQ(kill_web_processes(program.pid()), 1u);
  ASSERT_TRUE(wait_until([&] {
    const std::string text = program.standard_error();
    return lines_starting(text, kLeftBlank) == 1 || lines_starting(text, kReloading) == 2;
  })) << program.standard_error();
  if (lines_starting(program.standard_error(), kReloading) == 2 &&
      std::chrono::steady_clock::now() - first_kill >= 10s) {
    GTEST_SKIP() << "the page took 10 s or more to come back";
  }
  ASSERT_EQ(lines_starting(program.standard_error(), kLeftBlank), 1u) << program.standard_error();
  // Nothing is loaded after that: no web process starts.
  EXPECT_FALSE(wait_until([&] { return new_web_process(program.pid(), ended); }, 1s));
  EXPECT_EQ(lines_starting(program.standard_error(), kReloading), 1u) << program.standard_error();

  ASSERT_EQ(x.windows_titled("Tovrik Desktop", program.pid()).size(), 1u);
  x.request_close(*window);
  auto status = program.wait_exit();
  ASSERT_TRUE(status) << "still running after the window was closed";
  ASSERT_TRUE(WIFEXITED(*status)) << program.standard_error();
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// When the program itself ends the web process, loading the page again is
// up to it: the shell loads nothing.
TEST(PageReload, AWebProcessTheProgramEndsIsNotLoadedAgain) {
  Stub stub("page_reload.js");
  const std::string record = stub.dir + "/calls";
  ProgramOptions options = recording(stub, record);
  options.probe_values["END_BY_PROGRAM"] = true;
  Program program(options);
  ASSERT_TRUE(program.report_named("shown")) << program.standard_error();
  const std::vector<pid_t> known = web_processes(program.pid());
  auto ended = program.report_named("web process ended", 90s);
  ASSERT_TRUE(ended) << program.standard_error();
  EXPECT_EQ((*ended)["reason"], "ended by the program");
  EXPECT_FALSE(wait_until([&] { return new_web_process(program.pid(), known); }, 1s));
  EXPECT_EQ(lines_starting(program.standard_error(), "The window's page"), 0u) << program.standard_error();

  // The page that went is not loaded again, and leaves nothing behind: the
  // 100 calls without the key that it made are let go (every other reply
  // the program lets go it has answered first)...
  EXPECT_TRUE(wait_until([&] { return replies_let_go_unanswered(read_text(record)) >= 100; }))
      << replies_let_go_unanswered(read_text(record));
  // ...and its launches that waited for a worker were dropped.
  expect_no_more_launches(stub, 16);
  EXPECT_FALSE(program.wait_exit(10ms)) << program.standard_error();
}

// A window closed while launchers run closes at once: the program comes to
// its exit while the stub still holds them. The recorder then holds the exit
// until they have ended; what they answer as the program exits reaches the
// engine from no thread but the first (it reaches it not at all: the loop
// that would hand it over has returned).
TEST(PageGone, AWindowClosedWhileLaunchersRunExitsAtOnceAndNoWorkerAnswersTheEngine) {
  X11 x;
  Stub stub("page_crash.js");
  const std::string record = stub.dir + "/calls";
  ProgramOptions options = recording(stub, record);
  options.env.push_back({"TOVRIK_RECORD_EXIT_LOG", stub.log});
  options.env.push_back({"TOVRIK_RECORD_EXIT_RELEASE", stub.fifo});
  Program program(options);
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window) << program.standard_error();
  ASSERT_TRUE(program.report_named("ready", 90s)) << program.standard_error();
  ASSERT_EQ(lines_starting(read_text(stub.log), "start "), 16u) << read_text(stub.log);

  x.request_close(*window);
  auto status = program.wait_exit(90s);
  ASSERT_TRUE(status) << "still running after the window was closed";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << program.standard_error();
  const std::string calls = read_text(record);
  // The program came to its exit while every launcher was still held.
  EXPECT_NE(calls.find("exit ended 0\n"), std::string::npos) << calls;
  EXPECT_EQ(lines_starting(calls, "exit released"), 1u) << calls;
  EXPECT_EQ(lines_starting(read_text(stub.log), "end "), 16u) << read_text(stub.log);
  EXPECT_GT(lines_ending(calls, "webkit_script_message_reply_return_value main"), 0u) << calls;
  EXPECT_EQ(lines_ending(calls, " other"), 0u) << calls;
}

}  // namespace
