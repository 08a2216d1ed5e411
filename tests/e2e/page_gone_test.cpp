// A page that goes leaves nothing behind in the host: the calls without the
// key that it made are no longer held, and its open_browser calls that no
// worker has taken are dropped, so the next page's first call does not wait
// for them. The host holds at most 4,096 such calls for one page, and at
// most 1,024 tasks wait for one of the pool's 16 workers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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
// stays, and the launchers that had started run to their end.
TEST(PageGone, AWebProcessThatEndsTakesItsPagesWaitingCallsWithIt) {
  Stub stub("page_crash.js");
  Program program(stub.options());
  ASSERT_TRUE(program.report_named("ready", 90s)) << program.standard_error();
  ASSERT_EQ(lines_starting(read_text(stub.log), "start "), 16u) << read_text(stub.log);
  size_t killed = 0;
  for (pid_t pid : descendants_of(program.pid())) {
    std::string name = read_text("/proc/" + std::to_string(pid) + "/comm");
    if (name.rfind("WebKitWebProces", 0) == 0 && kill(pid, SIGKILL) == 0) ++killed;
  }
  ASSERT_EQ(killed, 1u);
  ASSERT_TRUE(program.report_named("web process ended", 30s));
  stub.release();
  ASSERT_GE(stub.writer, 0);
  wait_until([&] { return lines_starting(read_text(stub.log), "end ") >= 16; }, 60s);
  const std::string text = read_text(stub.log);
  ASSERT_EQ(lines_starting(text, "end "), 16u) << text;
  // A call that was still queued would start now that workers are free; a
  // start that must not happen leaves nothing to wait for, so watch a while.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(lines_starting(read_text(stub.log), "start "), 16u) << read_text(stub.log);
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

}  // namespace
