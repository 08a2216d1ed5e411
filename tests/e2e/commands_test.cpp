// The host commands seen from the page in the real program.
#include <fstream>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

TEST(Commands, DashboardShowsTheGreetingAndTheSystemLine) {
  X11 x;
  Program program({.probe_script = "commands_dashboard.js"});
  auto report = program.report_named("dashboard", 30s);
  ASSERT_TRUE(report) << program.standard_error();
  EXPECT_TRUE((*report)["greeting"].get<bool>()) << *report;
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ((*report)["system"], "系统: linux (x86_64) | 版本: 0.0.2");
#endif
  if (auto window = x.wait_viewable("Tovrik Desktop", program.pid())) {
    x.screenshot(*window, temp_dir() + "/dashboard.png");
  }
}

// A stand-in for the desktop opener: records its arguments, fails for
// addresses with "fail" in them, and holds "slow" ones until a gate appears.
constexpr const char* kStubOpener =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$@\" >> \"$STUB_LOG\"\n"
    "case \"$1\" in\n"
    "  *fail*) exit 3 ;;\n"
    "  *slow*) while [ ! -e \"$STUB_GATE\" ]; do sleep 0.01; done ;;\n"
    "esac\n"
    "exit 0\n";

TEST(Commands, OpenBrowserFromThePage) {
  std::string dir = temp_dir();
  std::string log = dir + "/log", gate = dir + "/gate";
  Program program({.probe_script = "commands_open.js",
                   .env = {write_stub_program(dir, "xdg-open", kStubOpener), {"STUB_LOG", log}, {"STUB_GATE", gate}}});

  auto plain = program.report_named("plain", 30s);
  ASSERT_TRUE(plain) << program.standard_error();
  EXPECT_EQ((*plain)["result"], (Json{{"state", "resolved"}, {"value", nullptr}}));

  // An option-like address reaches the opener as a relative name; the
  // stub fails it, which comes back as the launcher error.
  auto option = program.report_named("option");
  ASSERT_TRUE(option);
  EXPECT_EQ((*option)["result"],
            (Json{{"state", "rejected"}, {"value", R"(Launcher "xdg-open" "./--fail" failed with ExitStatus(ExitStatus(3)))"}}));

  auto failing = program.report_named("failing");
  ASSERT_TRUE(failing);
  EXPECT_EQ((*failing)["result"]["value"],
            R"(Launcher "xdg-open" "https://fail.example" failed with ExitStatus(ExitStatus(3)))");

  auto missing = program.report_named("missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ((*missing)["result"],
            (Json{{"state", "rejected"},
                  {"value", "invalid args `url` for command `open_browser`: command open_browser missing required key url"}}));

  // The slow opener is still waiting while greet is answered.
  auto meanwhile = program.report_named("meanwhile");
  ASSERT_TRUE(meanwhile);
  EXPECT_EQ((*meanwhile)["greeting"],
            (Json{{"state", "resolved"}, {"value", "Hello, meanwhile! Welcome to Tovrik Desktop."}}));
  EXPECT_EQ((*meanwhile)["slow"]["state"], "pending");
  EXPECT_FALSE(program.report_named("slow", 300ms)) << "answered before the opener ended";
  std::ofstream(gate) << "";
  auto slow = program.report_named("slow");
  ASSERT_TRUE(slow);
  EXPECT_EQ((*slow)["result"], (Json{{"state", "resolved"}, {"value", nullptr}}));

  EXPECT_EQ(read_text(log), "https://example.com/a?b=1\n./--fail\nhttps://fail.example\nhttps://slow.example\n");
}

}  // namespace
