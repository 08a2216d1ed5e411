// Plug-in commands in the real program: refused by the access check with the
// exact text, and nothing opened; the channel-data fetch gets through.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

// Records any attempt to open an address with the desktop's handler.
constexpr const char* kRecordingOpener = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$OPENER_LOG\"\nexit 0\n";

Json refused(const std::string& name) {
  return Json{{"state", "rejected"}, {"value", "Command " + name + " not allowed by ACL"}};
}

TEST(Acl, PluginCommandsFromThePageAreRefusedAndOpenNothing) {
  X11 x;
  std::string dir = temp_dir();
  std::string log = dir + "/opened";
  Program program({.probe_script = "acl.js",
                   .env = {write_stub_program(dir, "xdg-open", kRecordingOpener), {"OPENER_LOG", log}}});

  auto alert = program.report_named("alert", 30s);
  ASSERT_TRUE(alert) << program.standard_error() << program.standard_output();
  EXPECT_EQ((*alert)["returned"], "<undefined>");
  EXPECT_EQ((*alert)["unhandled"], (Json{"Command plugin:dialog|message not allowed by ACL"}));

  auto confirm = program.report_named("confirm");
  ASSERT_TRUE(confirm) << program.standard_output();
  EXPECT_TRUE((*confirm)["isPromise"].get<bool>());
  EXPECT_EQ((*confirm)["result"], refused("plugin:dialog|confirm"));

  auto link = program.report_named("link");
  ASSERT_TRUE(link) << program.standard_output();
  EXPECT_EQ((*link)["unhandled"], (Json{"Command plugin:shell|open not allowed by ACL"}));
  EXPECT_TRUE((*link)["unchanged"].get<bool>()) << (*link)["href"];

  auto direct = program.report_named("direct");
  ASSERT_TRUE(direct) << program.standard_output();
  for (const char* name : {"plugin:dialog|message", "plugin:shell|open", "plugin:window|start_dragging",
                           "plugin:window|internal_toggle_maximize", "plugin:", "plugin:fs", "plugin:nope|x"}) {
    EXPECT_EQ((*direct)["results"][name], refused(name)) << name;
  }

  auto channel = program.report_named("channel");
  ASSERT_TRUE(channel) << program.standard_output();
  EXPECT_EQ((*channel)["results"], (Json{{{"state", "rejected"}, {"value", "channel 5 not found"}},
                                         {{"state", "rejected"}, {"value", "channel data fetch needs a channel id"}}}));

  auto host = program.report_named("host");
  ASSERT_TRUE(host) << program.standard_output();
  EXPECT_EQ((*host)["greet"], (Json{{"state", "resolved"}, {"value", "Hello, ACL! Welcome to Tovrik Desktop."}}));
  EXPECT_EQ((*host)["lookalike"], (Json{{"state", "rejected"}, {"value", "Command PLUGIN:dialog|message not found"}}));

  // Nothing reached the desktop's opener, and the window is still the page's.
  EXPECT_FALSE(std::filesystem::exists(log));
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window);
  EXPECT_EQ(x.windows_titled("Tovrik Desktop", program.pid()).size(), 1u);
  x.screenshot(*window, temp_dir() + "/acl.png");
  // A refusal is the page's business only: the shell logs nothing for it.
  EXPECT_EQ(program.standard_error().find("not allowed"), std::string::npos) << program.standard_error();
}

}  // namespace
