// The page's frame in the real web view, served from the embedded table.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

TEST(Frame, ShowsTheThemedMenuAndSurvivesAReloadAtARoute) {
  X11 x;
  Program program({.probe_script = "frame.js"});
  auto frame = program.report_named("frame");
  ASSERT_TRUE(frame) << program.standard_error();
  EXPECT_EQ((*frame)["path"], "/");
  EXPECT_EQ((*frame)["logo"], "Tovrik Platform");
  EXPECT_EQ((*frame)["title"], "Tovrik Desktop");
  EXPECT_EQ((*frame)["items"], (Json{"仪表盘", "账号管理", "任务中心", "浏览器", "设置"}));
  EXPECT_EQ((*frame)["selected"], (Json{"仪表盘"}));

  auto reloaded = program.report_named("reloaded");
  ASSERT_TRUE(reloaded) << program.standard_output();
  EXPECT_EQ((*reloaded)["path"], "/tasks");
  EXPECT_EQ((*reloaded)["selected"], (Json{"任务中心"}));
  EXPECT_EQ((*reloaded)["heading"], "任务中心");

  auto collapsed = program.report_named("collapsed");
  ASSERT_TRUE(collapsed);
  EXPECT_EQ((*collapsed)["logo"], "P");
  EXPECT_EQ((*collapsed)["width"], 80);

  // The side panel and the logo bar in the theme's colours, as painted.
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window);
  EXPECT_EQ(x.wait_pixel(*window, 20, 600, 0xF8F9FA), 0xF8F9FAu);  // panel
  EXPECT_EQ(x.wait_pixel(*window, 40, 1, 0x526985), 0x526985u);    // the logo bar's top line
}

}  // namespace

namespace {

TEST(Pages, AddAnAccountThenStartAndStopABrowserSession) {
  Program program({.probe_script = "pages.js"});
  auto account = program.report_named("account", 30s);
  ASSERT_TRUE(account) << program.standard_output();
  const auto& cells = (*account)["cells"];
  ASSERT_GE(cells.size(), 5u) << cells;
  EXPECT_EQ(cells[0], "Shop One");
  EXPECT_EQ(cells[1], "M-1");
  EXPECT_EQ(cells[2], "AMAZON");
  EXPECT_EQ((*account)["toast"], "账号添加成功");
  // The kit's own texts come from its Chinese locale.
  EXPECT_EQ((*account)["previousPage"], "上一页");

  auto session = program.report_named("session", 30s);
  ASSERT_TRUE(session) << program.standard_output();
  std::string running = (*session)["running"], stopped = (*session)["stopped"];
  EXPECT_NE(running.find("Browser 1"), std::string::npos) << running;
  EXPECT_NE(running.find("running"), std::string::npos) << running;
  EXPECT_NE(running.find("URL: https://example.test/"), std::string::npos) << running;
  EXPECT_NE(stopped.find("stopped"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find("URL: https://example.test/"), std::string::npos) << stopped;
}

// At the window's smallest size the table scrolls inside its card: the
// content area keeps its width, no column title breaks into a letter a line,
// and the row buttons can be scrolled to, also past a 5,000-letter name.
TEST(Pages, AccountsTableKeepsWithinItsCardAtTheSmallestWindow) {
  OwnDisplay own;
  ASSERT_TRUE(own.start({.probe_script = "accounts_narrow.js"}));
  own.x->resize(own.window, 900, 560);
  auto narrow = own.program->report_named("narrow", 60s);
  ASSERT_TRUE(narrow) << own.program->standard_output();
  EXPECT_EQ((*narrow)["view"], (Json{900, 560}));
  const Json& widths = (*narrow)["contentWidths"];
  EXPECT_EQ(widths[0], widths[1]) << "the content area scrolls sideways";
  EXPECT_LE((*narrow)["cardRight"], (*narrow)["contentRight"]);
  EXPECT_EQ((*narrow)["headers"], (Json{"名称", "商户ID", "平台", "市场", "状态", "上次同步", "操作"}));
  EXPECT_EQ((*narrow)["headerLines"], (Json{1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ((*narrow)["deleteText"], "删除");
  EXPECT_EQ((*narrow)["deleteInCard"], true);
  EXPECT_EQ((*narrow)["deleteHit"], true);
}

}  // namespace

namespace {

// The next grid report for a view of this width.
std::optional<Json> grid_at(Program& program, int width) {
  for (;;) {
    auto report = program.report_named("grid", 10s);
    if (!report || (*report)["width"] == width) return report;
  }
}

TEST(Dashboard, QuickActionsAreFramedCellsInTwoColumnsUpTo900PixelsAndFourAbove) {
  X11 x;
  Program program({.probe_script = "grid.js"});
  auto window = x.wait_viewable("Tovrik Desktop", program.pid());
  ASSERT_TRUE(window);
  auto first = program.report_named("grid");
  ASSERT_TRUE(first) << program.standard_error();
  EXPECT_EQ((*first)["columns"], 4);
  // Each cell framed by a 1-pixel #DBE0E4 line with 8-pixel corners, over
  // the kit's own card-grid rule that would leave it square and unframed.
  const Json side = "1px solid rgb(219, 224, 228)";
  const Json corner = "8px";
  const Json frame = {{"sides", {side, side, side, side}}, {"corners", {corner, corner, corner, corner}}};
  EXPECT_EQ((*first)["frames"], (Json{frame, frame, frame, frame}));
  for (auto [width, columns] : {std::pair{900, 2}, {901, 4}, {900, 2}}) {
    x.resize(*window, static_cast<unsigned>(width), 700);
    auto report = grid_at(program, width);
    ASSERT_TRUE(report) << "no report at " << width;
    EXPECT_EQ((*report)["columns"], columns) << "at " << width;
  }
}

}  // namespace
