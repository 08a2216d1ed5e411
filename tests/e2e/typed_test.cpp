// Pages of the real program driven as a user drives them: real clicks and
// key presses (XTest, through xdotool), on a display of the test's own so
// that no other test's window takes the keyboard focus.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

class Typed : public testing::Test {
 protected:
  void start(const std::string& probe_script) { ASSERT_TRUE(own.start({.probe_script = probe_script})); }

  // Clicks where the probe's report of this name puts its target.
  void click(const std::string& target) {
    auto where = own.program->report_named(target, 30s);
    ASSERT_TRUE(where) << "no target " << target << "\n" << own.program->standard_output();
    ASSERT_TRUE(own.x->click(own.window, (*where)["x"].get<int>(), (*where)["y"].get<int>()));
  }

  void keys(const std::vector<std::string>& xdotool_arguments) { ASSERT_TRUE(own.x->input(xdotool_arguments)); }
  void type(const std::string& text) { keys({"type", "--delay", "20", text}); }

  Json report(const std::string& name) {
    auto r = own.program->report_named(name, 30s);
    EXPECT_TRUE(r) << "no report " << name << "\n" << own.program->standard_output();
    return r.value_or(Json::object());
  }

  OwnDisplay own;
};

std::string without_spaces(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

TEST_F(Typed, SettingsSaveWithLettersInThePortBoxAndWithEnterInAnyField) {
  start("settings_typed.js");
  const Json saved_once = Json{"设置已保存"};

  // Letters in the number box and Enter there: the browser's own check
  // ("Enter a number") must not stand in the way of the save.
  click("port");
  keys({"key", "ctrl+a"});
  type("abc");
  keys({"key", "Return"});
  Json port = report("port");
  EXPECT_EQ(port["badInput"], true) << "the letters did not reach the box";
  EXPECT_EQ(port["spun"], true);
  EXPECT_EQ(port["toasts"], saved_once);
  EXPECT_EQ(port["refused"], 0);

  // The address emptied: the page's one rule, and nothing saved.
  click("api");
  keys({"key", "ctrl+a", "BackSpace", "Return"});
  Json empty = report("empty");
  EXPECT_EQ(empty["errors"], Json{"请输入 API 地址"});
  EXPECT_EQ(empty["spun"], false);
  EXPECT_EQ(empty["toasts"], Json::array());

  // Typed in again, Enter in the address field: saved.
  type("http://127.0.0.1:3000");
  keys({"key", "Return"});
  Json retyped = report("retyped");
  EXPECT_EQ(retyped["api"], "http://127.0.0.1:3000");
  EXPECT_EQ(retyped["spun"], true);
  EXPECT_EQ(retyped["toasts"], saved_once);
}

TEST_F(Typed, TasksCreateATaskFromTheKeyboardWithoutAToast) {
  start("tasks_typed.js");
  click("create");
  // The type from the list by arrow key and Enter: the second entry.
  click("type");
  report("list");
  keys({"key", "Down", "Return"});
  // A quantity past the maximum, held at it once Tab leaves the box.
  click("total");
  keys({"key", "ctrl+a"});
  type("20000");
  keys({"key", "Tab"});
  Json left = report("left");
  EXPECT_EQ(left["type"], "评论采集");
  EXPECT_EQ(left["total"], "10000");
  ASSERT_EQ(without_spaces(left["focus"]), "创建") << "Tab did not move to the create button";

  keys({"key", "Return"});
  Json created = report("created");
  const Json& cells = created["cells"];
  ASSERT_EQ(cells.size(), 5u) << cells;
  EXPECT_EQ(cells[0], "评论采集");
  EXPECT_EQ(cells[1], "pending");
  EXPECT_EQ(cells[2], "0%");
  EXPECT_EQ(cells[4], "开始");
  EXPECT_EQ(created["dialogOpen"], false);
  EXPECT_EQ(created["toasts"], Json::array());
}

}  // namespace
