#include "context/window_settings.h"

#include <gtest/gtest.h>

#include "context/context.h"

namespace {

using namespace tovrik::context;
using nlohmann::json;

WindowSettings read(const json& j) {
  auto r = window_settings_from_json(j);
  EXPECT_TRUE(r) << (r ? "" : r.error().text);
  return r ? r.value() : WindowSettings{};
}

TEST(WindowSettings, ProgramRecordEqualsTheReaderOnItsSixOwnValues) {
  auto program = build_context(EmbeddedAssetTable{}).configuration.windowList.at(0);
  json six = {{"title", "Tovrik Desktop"}, {"width", 1280}, {"height", 800},
              {"minWidth", 800},           {"minHeight", 600}, {"visible", false}};
  EXPECT_EQ(read(six), program);
}

TEST(WindowSettings, EmptyObjectGivesTheDefaults) {
  WindowSettings w = read(json::object());
  EXPECT_EQ(w, WindowSettings{});
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.width, 800.0);
  EXPECT_EQ(w.height, 600.0);
  EXPECT_FALSE(w.minWidth);
  EXPECT_FALSE(w.minHeight);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, (WindowUrl{WindowUrl::Kind::App, "index.html"}));
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::Visible);
  EXPECT_EQ(w.scrollBarStyle, ScrollBarStyle::Default);
}

TEST(WindowSettings, AcceptsEveryKeyForm) {
  WindowSettings w = read({{"min-width", 900},
                           {"always-on-top", true},
                           {"title-bar-style", "OVERLAY"},
                           {"theme", "Dark"},
                           {"disable_input_accessory_view", true},
                           {"limit-navigations-to-app-bound-domains", true},
                           {"user-agent", "probe"},
                           {"windowClassname", "tovrik"}});
  EXPECT_EQ(w.minWidth, 900.0);
  EXPECT_TRUE(w.alwaysOnTop);
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::Overlay);
  EXPECT_EQ(w.theme, Theme::Dark);
  EXPECT_TRUE(w.disableInputAccessoryView);
  EXPECT_TRUE(w.limitNavigationsToAppBoundDomains);
  EXPECT_EQ(w.userAgent, "probe");
  EXPECT_EQ(w.windowClassname, "tovrik");

  // The one key without a second form, and spellings the reader does not take.
  WindowSettings other = read({{"window-classname", "x"}, {"min_width", 1}, {"MinWidth", 1}});
  EXPECT_FALSE(other.windowClassname);
  EXPECT_FALSE(other.minWidth);
  EXPECT_EQ(read({{"theme", "solarized"}, {"titleBarStyle", "weird"}}).theme, Theme::Light);
  EXPECT_EQ(read({{"titleBarStyle", "Transparent"}}).titleBarStyle, TitleBarStyle::Transparent);
}

TEST(WindowSettings, ReadsStructuredValues) {
  WindowSettings w = read({{"url", "https://example.com/x"},
                           {"preventOverflow", {{"width", 10}, {"height", 20}}},
                           {"backgroundColor", "#10203040"},
                           {"trafficLightPosition", {{"x", 1}, {"y", 2}}},
                           {"backgroundThrottling", "suspend"},
                           {"scrollBarStyle", "fluentOverlay"},
                           {"x", 5},
                           {"devtools", nullptr}});
  EXPECT_EQ(w.url.kind, WindowUrl::Kind::External);
  EXPECT_EQ(w.preventOverflow, (PreventOverflow{OverflowMargin{10, 20}}));
  EXPECT_EQ(w.backgroundColor, (Color{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(w.trafficLightPosition, (LogicalPosition{1, 2}));
  EXPECT_EQ(w.backgroundThrottling, BackgroundThrottling::Suspend);
  EXPECT_EQ(w.scrollBarStyle, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(w.x, 5.0);
  EXPECT_FALSE(w.devtools);
  EXPECT_EQ(read({{"url", "pages/about.html"}}).url, (WindowUrl{WindowUrl::Kind::App, "pages/about.html"}));
  EXPECT_EQ(read({{"url", "myapp://x"}}).url.kind, WindowUrl::Kind::CustomProtocol);
}

TEST(WindowSettings, WrongTypesAreErrorsNamingTheKey) {
  for (const json& bad : {json{{"width", "wide"}}, json{{"visible", 1}}, json{{"label", 7}},
                          json{{"backgroundColor", {300, 0, 0}}}, json{{"scrollBarStyle", "fancy"}}}) {
    auto r = window_settings_from_json(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().text.find(bad.begin().key()), std::string::npos) << r.error().text;
  }
  EXPECT_FALSE(window_settings_from_json(json::array()));
}

}  // namespace
