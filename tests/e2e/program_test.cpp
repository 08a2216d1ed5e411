// The real program in a real window: start, page, bridge, close, fatal stops.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

TEST(Program, OpensOneWindowShowingThePageAndExitsZeroWhenClosed) {
  X11 x;
  Program program({.executable = program_path()});
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window) << program.standard_error();
  EXPECT_EQ(x.windows_titled("Tovrik Desktop", program.pid()).size(), 1u);
  // The first thread runs the interface and is named so; the context thread is gone.
  auto comm = [](const std::string& path) {
    std::ifstream in(path);
    std::string name;
    std::getline(in, name);
    return name;
  };
  std::string task_dir = "/proc/" + std::to_string(program.pid()) + "/task";
  EXPECT_EQ(comm(task_dir + "/" + std::to_string(program.pid()) + "/comm"), "main");
  for (const auto& task : std::filesystem::directory_iterator(task_dir)) {
    EXPECT_NE(comm((task.path() / "comm").string()), "create-context");
  }
  // Once the page has painted, keep what a person would see.
  Geometry size = x.geometry(*window);
  EXPECT_TRUE(wait_until([&] { return x.ink(*window, 0, 0, size.width, size.height) > 0; })) << "nothing painted";
  x.screenshot(*window, temp_dir() + "/program.png");
  x.request_close(*window);
  auto status = program.wait_exit();
  ASSERT_TRUE(status) << "still running after the window was closed";
  ASSERT_TRUE(WIFEXITED(*status)) << program.standard_error();
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  // Its web processes (in its process group) leave after it, on their own.
  EXPECT_TRUE(wait_until([&] { return kill(-program.pid(), 0) != 0; })) << "a web process stayed behind";
}

TEST(Program, BridgeAnswersRejectsAndDrops) {
  Program program({.probe_script = "bridge.js"});
  auto page = program.report_named("page");
  ASSERT_TRUE(page) << program.standard_error();
  EXPECT_EQ((*page)["href"], "tovrik://localhost/");
  EXPECT_EQ((*page)["bridgeType"], "function");
  EXPECT_TRUE((*page)["root"].get<bool>());

  auto unknown = program.report_named("unknown");
  ASSERT_TRUE(unknown);
  EXPECT_EQ((*unknown)["result"], (Json{{"state", "rejected"}, {"value", "Command no_such_command not found"}}));
  auto case_differs = program.report_named("case");
  ASSERT_TRUE(case_differs);
  EXPECT_EQ((*case_differs)["result"]["value"], "Command Greet not found");

  // A value JSON cannot carry is refused in the page instead of hanging.
  auto bigint = program.report_named("bigint");
  ASSERT_TRUE(bigint);
  EXPECT_EQ((*bigint)["result"]["state"], "rejected");

  // Wrong key, no key, no JSON, wrong field types: no answer at all.
  auto dropped = program.report_named("dropped");
  ASSERT_TRUE(dropped);
  for (const auto& result : (*dropped)["results"]) EXPECT_EQ(result["state"], "pending") << result;

  // And the bridge still works after all of them.
  auto greet = program.report_named("greet");
  ASSERT_TRUE(greet);
  EXPECT_EQ((*greet)["result"]["state"], "resolved");
  // A lone surrogate in a page string still gets an answer.
  auto surrogate = program.report_named("surrogate");
  ASSERT_TRUE(surrogate);
  EXPECT_EQ((*surrogate)["result"]["value"], "Hello, \uFFFD! Welcome to Tovrik Desktop.");
  auto info = program.report_named("info");
  ASSERT_TRUE(info);
  EXPECT_EQ((*info)["keys"], (Json{"os", "arch", "version"}));
  ASSERT_TRUE(program.report_named("done"));
}

struct FatalCase {
  const char* name;
  std::pair<std::string, std::string> env;
  const char* message;
};

void PrintTo(const FatalCase& c, std::ostream* out) { *out << c.name; }

class FatalStop : public testing::TestWithParam<FatalCase> {};

TEST_P(FatalStop, WritesItsMessageAndEndsAbnormallyWithoutAWindow) {
  X11 x;
  Program program({.env = {GetParam().env}});
  auto status = program.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status;
  EXPECT_NE(program.standard_error().find(GetParam().message), std::string::npos) << program.standard_error();
  EXPECT_TRUE(x.windows_titled("Tovrik Desktop", program.pid()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Startup, FatalStop,
    testing::Values(
        FatalCase{"thread", {"TOVRIK_PROBE_FAIL_THREAD", "1"},
                  "unable to create thread with 8MiB stack: os error 11 (EAGAIN): Resource temporarily unavailable"},
        FatalCase{"context", {"TOVRIK_PROBE_FAIL_CONTEXT", "a value fixed by the build did not parse"},
                  "thread 'create-context' failed: a value fixed by the build did not parse"},
        FatalCase{"setup", {"TOVRIK_PROBE_FAIL_SETUP", "no monitor answered"},
                  "Failed to setup app: error encountered during setup hook: no monitor answered"},
        FatalCase{"display", {"DISPLAY", ":9999"}, "error while running the Tovrik application shell: "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
