// How the frame and the five pages look in the real web view, read from
// computed styles and boxes of real widgets after real actions, against one
// table of the values this design gives (colours as it writes them).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

// "#RRGGBB" as computed styles write it.
Json rgb(const char* hex) {
  unsigned long value = std::strtoul(hex + 1, nullptr, 16);
  char text[32];
  std::snprintf(text, sizeof text, "rgb(%lu, %lu, %lu)", (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
  return text;
}

// The theme.
const Json primary = rgb("#526985"), info = rgb("#526985"), success = rgb("#287353"), warning = rgb("#895E19"),
           error = rgb("#B13E46"), text = rgb("#242C35"),
           bg_layout = rgb("#F3F4F5"), bg_container = rgb("#FFFFFF"), border = rgb("#DBE0E4");
const Json corners = "8px";
const Json no_line = "rgba(0, 0, 0, 0)";

// A button: the kit's colour and variant, its size, its icon, and no border
// line (a primary button is filled, a link button bare).
Json button(const char* kind, const char* icon, bool small = false) {
  return {{"kind", kind}, {"small", small}, {"icon", icon ? Json(icon) : Json(nullptr)}, {"border", no_line}};
}
const char* const primary_button = "primary solid";
const char* const link_button = "link link";
const char* const danger_link_button = "dangerous link";

// The toasts come from the kit's global facility, outside the page theme:
// they wear the kit's own default green.
Json success_toast() { return {{"kind", "success"}, {"icon", "check-circle"}, {"iconColour", rgb("#52C41A")}}; }

// At the window's first size (wider than 992 pixels), with the panel expanded.
const std::vector<std::pair<std::string, Json>> wide = {
    // The side panel: the kit's default width, light grey, with its trigger bar.
    {"panel width", 200},
    {"panel background", rgb("#F8F9FA")},
    {"trigger background", rgb("#EEF1F3")},
    {"trigger arrow colour", rgb("#44515E")},
    {"trigger width", 200},
    {"trigger icon", "left"},
    {"menu background", rgb("#F8F9FA")},
    {"selected item background", rgb("#E9EEF4")},
    {"selected item colour", rgb("#354D69")},
    {"menu icons", {"dashboard", "shop", "robot", "global", "setting"}},
    {"logo height", 64},
    {"logo colour", rgb("#354d69")},
    {"content padding", "24px"},
    {"content background", bg_layout},
    {"text colour", text},
    // Dashboard.
    {"card background", bg_container},
    {"system line margin", "16px"},
    {"greeting card to statistics", 24},
    {"statistic icons", {"shop", "check-circle", "sync", "warning"}},
    {"statistic icons spinning", {false, false, true, false}},
    {"statistic colours", {primary, success, info, warning}},
    {"statistics per line", 4},
    {"statistics column gap", 16},
    {"statistics to quick actions", 24},
    {"quick action icons", {"shop", "sync", "check-circle", "warning"}},
    {"quick action icons spinning", {false, false, false, false}},
    {"quick action icon sizes", {"32px", "32px", "32px", "32px"}},
    {"quick action icon colours", {primary, success, info, warning}},
    {"quick action text margin", "8px"},
    {"quick action gap", "12px"},
    // Accounts, with one account added.
    {"accounts header margin", "16px"},
    {"add account button", button(primary_button, "plus")},
    {"primary colour", primary},
    {"button corners", corners},
    {"account toast", success_toast()},
    {"sync button", button(link_button, "sync", true)},
    {"delete button", button(danger_link_button, "delete", true)},
    {"link colour", primary},
    {"error colour", error},
    // Tasks, with one task created.
    {"tasks header margin", "16px"},
    {"create task button", button(primary_button, "plus")},
    {"quantity box share of its field", 1},
    {"start task button", button(link_button, "play-circle", true)},
    // Browser sessions: Browser 1 stopped, Browser 2 running.
    {"browser header margin", "16px"},
    {"new session button", button(primary_button, "plus")},
    {"quick launch share of its card", 1},
    {"quick launch prefix icon", "global"},
    {"open button", button(primary_button, nullptr)},
    {"input corners", corners},
    {"input border", border},
    {"browser card gaps", {16, 16}},
    {"session icon size", "24px"},
    {"session icon", "global"},
    {"start session button", button(link_button, "play-circle")},
    {"stop session button", button(danger_link_button, "stop")},
    {"stopped tag colour", error},
    {"running tag colour", success},
    // Settings, saved once the address was put back.
    {"save button", button(primary_button, nullptr)},
    {"settings card gaps", {16, 16, 16}},
    {"rule message colour", error},
    {"settings toast", success_toast()},
};

// At 900 pixels of view width: the panel stays as it was (only its trigger
// folds it), and the statistics lie two to a line with the row's gutters.
const std::vector<std::pair<std::string, Json>> narrow = {
    {"panel width", 200},
    {"statistics per line", 2},
    {"statistics line gap", 16},
    {"statistics column gap", 16},
    {"collapsed panel width", 80},
    {"collapsed trigger width", 80},
    {"collapsed trigger icon", "right"},
};

void expect_looks(const Json& report, const std::vector<std::pair<std::string, Json>>& table) {
  const Json& looks = report["looks"];
  for (const auto& [name, expected] : table) {
    ASSERT_TRUE(looks.contains(name)) << name;
    EXPECT_EQ(looks[name], expected) << name;
  }
}

// The report of that name, or the probe's error report, or nothing in time.
std::optional<Json> report(Program& program, const std::string& name) {
  for (;;) {
    auto next = program.next_report(90s);
    if (!next || (*next)["name"] == name || (*next)["name"] == "error") return next;
  }
}

TEST(Looks, FrameAndPagesWearTheThemeAndKeepTheirGaps) {
  OwnDisplay own;
  ASSERT_TRUE(own.start({.probe_script = "looks.js"}));
  // The pointer off the window, so that no widget shows its hover colours.
  own.x->input({"mousemove", "0", "0"});
  auto first = report(*own.program, "wide");
  ASSERT_TRUE(first) << own.program->standard_output() << own.program->standard_error();
  ASSERT_EQ((*first)["name"], "wide") << (*first)["message"];
  EXPECT_GE((*first)["view"][0], 992) << "the first window is narrower than the table assumes";
  expect_looks(*first, wide);

  own.x->resize(own.window, 900, 700);
  auto second = report(*own.program, "narrow");
  ASSERT_TRUE(second) << own.program->standard_output();
  ASSERT_EQ((*second)["name"], "narrow") << (*second)["message"];
  EXPECT_EQ((*second)["view"][0], 900);
  expect_looks(*second, narrow);
}

}  // namespace
