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
  void start(const std::string& probe_script) {
    ASSERT_FALSE(display_.name().empty()) << "Xvfb did not start";
    x_.emplace(display_.name());
    program_.emplace(ProgramOptions{.probe_script = probe_script, .env = {{"DISPLAY", display_.name()}}});
    window_ = x_->wait_viewable("Tovrik Desktop", program_->pid());
    ASSERT_TRUE(window_) << program_->standard_error();
  }

  // Clicks where the probe's report of this name puts its target.
  void click(const std::string& target) {
    auto where = program_->report_named(target, 30s);
    ASSERT_TRUE(where) << "no target " << target << "\n" << program_->standard_output();
    ASSERT_TRUE(x_->click(*window_, (*where)["x"].get<int>(), (*where)["y"].get<int>()));
  }

  void keys(const std::vector<std::string>& xdotool_arguments) { ASSERT_TRUE(x_->input(xdotool_arguments)); }
  void type(const std::string& text) { keys({"type", "--delay", "20", text}); }

  Json report(const std::string& name) {
    auto r = program_->report_named(name, 30s);
    EXPECT_TRUE(r) << "no report " << name << "\n" << program_->standard_output();
    return r.value_or(Json::object());
  }

  PrivateDisplay display_;
  std::optional<X11> x_;
  std::optional<Program> program_;
  std::optional<::Window> window_;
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
