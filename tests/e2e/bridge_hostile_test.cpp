// A hostile page against the real program: messages without the key, deep,
// wide and forged ones, a frame without the bridge, hooked built-ins; and a
// stack overflow, which must name its thread instead of dying silently.
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

// The greeting for the name "Still here". Each group of bad calls ends with it to show the bridge
// still answers.
const Json kStillHere = {{"state", "resolved"}, {"value", "Hello, Still here! Welcome to Tovrik Desktop."}};

TEST(HostilePage, KeepsAnsweringWhileItsAttacksAreDroppedOrRefused) {
  Program program({.probe_script = "hostile.js"});

  // The first report gets the longest wait because it also covers the program's start-up.
  auto dropped = program.report_named("dropped", 60s);
  ASSERT_TRUE(dropped) << program.standard_error();
  // Each dropped message must leave its promise pending: neither a reply nor a refusal came back.
  for (const auto& [name, result] : (*dropped)["results"].items()) {
    EXPECT_EQ(result["state"], "pending") << name << ": " << result;
  }
  EXPECT_TRUE((*dropped)["frameHadHandler"].get<bool>()) << "the frame never reached the handler";
  EXPECT_EQ((*dropped)["greet"], kStillHere);

  auto rejected = program.report_named("rejected", 30s);
  ASSERT_TRUE(rejected) << program.standard_error();
  EXPECT_EQ((*rejected)["deep"],
            (Json{{"state", "rejected"}, {"value", "the call is nested deeper than 128 levels"}}));
  // A numeric, absent or null command name all get this same refusal.
  const Json name_error = {{"state", "rejected"}, {"value", "the command name must be a string"}};
  EXPECT_EQ((*rejected)["number"], name_error);
  EXPECT_EQ((*rejected)["none"], name_error);
  EXPECT_EQ((*rejected)["nullName"], name_error);
  EXPECT_EQ((*rejected)["greet"], kStillHere);

  auto unreadable = program.report_named("unreadable", 30s);
  ASSERT_TRUE(unreadable) << program.standard_error();
  const Json cannot_write = {{"state", "rejected"}, {"value", "the arguments cannot be written as JSON"}};
  // Each kind names a value that cannot be turned into JSON, and all six must meet the same
  // refusal.
  for (const char* kind : {"getter", "toJSON", "cyclic", "bigint", "revoked", "symbol"}) {
    EXPECT_EQ((*unreadable)["outcomes"][kind], cannot_write) << kind;
  }
  EXPECT_EQ((*unreadable)["greet"], kStillHere);

  // Nothing the page hooked saw the bridge's message, and the calls went
  // through unchanged.
  auto hooked = program.report_named("hooked", 30s);
  ASSERT_TRUE(hooked) << program.standard_error();
  // An empty array means that none of the page's hooks recorded the bridge's message.
  EXPECT_EQ((*hooked)["seen"], Json::array());
  EXPECT_EQ((*hooked)["greet"],
            (Json{{"state", "resolved"}, {"value", "Hello, Hooked! Welcome to Tovrik Desktop."}}));
  const Json bytes_refused = {
      {"state", "rejected"},
      {"value", "invalid args `name` for command `greet`: command greet expected a value for key name but the IPC "
                "call used a bytes payload"}};
  // All three byte-payload calls to greet meet the same argument error.
  EXPECT_EQ((*hooked)["bytes"], (Json{bytes_refused, bytes_refused, bytes_refused}));

  // If wait_exit returned a status within 10ms, the program would have died during the run; it
  // must still be running.
  ASSERT_FALSE(program.wait_exit(10ms)) << program.standard_error();
}

class StackOverflow : public ::testing::TestWithParam<std::string> {};

// Writes a one-line probe script that asks __probe_overflow to overflow on the given side. It
// expects the process to end by SIGABRT with the thread's name in standard error; "worker" maps to
// task-worker and any other value to main.
TEST_P(StackOverflow, NamesTheThreadThenAborts) {
  const std::string on = GetParam();
  const std::string thread = on == "worker" ? "task-worker" : "main";
  std::string script = temp_dir() + "/overflow-" + on + ".js";
  FILE* out = std::fopen(script.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "window.addEventListener('load', function () { window.__TOVRIK__.invoke('__probe_overflow', "
               "{ on: '%s' }); });\n", on.c_str());
  std::fclose(out);
  Program program({.probe_script = script});
  // A missing status after 30s means the program is still running, which fails the test.
  auto status = program.wait_exit(30s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFSIGNALED(*status)) << program.standard_error();
  EXPECT_EQ(WTERMSIG(*status), SIGABRT);
  EXPECT_NE(program.standard_error().find(std::string("thread '") + thread + "' has overflowed its stack"),
            std::string::npos)
      << program.standard_error();
}

// The parameter itself becomes the case name, giving cases named main and worker.
INSTANTIATE_TEST_SUITE_P(Threads, StackOverflow, ::testing::Values("main", "worker"),
                         [](const auto& info) { return info.param; });

}  // namespace
