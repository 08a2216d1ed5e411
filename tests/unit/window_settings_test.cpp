/*
 * Tests the window-settings JSON reader. Each test builds a small JSON object, passes it to
 * window_settings_from_json (mostly through the read helper) and compares the WindowSettings it
 * gets back against the defaults or against expected fields. The kKeys table drives a check over
 * every key, and hyphenated derives each key's second spelling. The remaining tests cover which
 * key and value spellings are taken, how structured values are decoded, and that type errors name
 * the offending key.
 */
#include "platform/window_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace tovrik::platform;
using nlohmann::json;

// A failed read records a test failure with the reader's error text, then returns a
// default-constructed record so the caller's comparisons still run.
WindowSettings read(const json& j) {
  auto r = window_settings_from_json(j);
  EXPECT_TRUE(r) << (r ? "" : r.error().text);
  return r ? r.value() : WindowSettings{};
}

// Every key of the record in the reader's order, with the reader's default
// (null: absent) and another value, as JSON text. The default title is the
// shell's own and not fixed, so it is not checked.
struct KeyRow {
  const char* key;
  // Parsed with json::parse, so the text "null" is an explicit JSON null; only a nullptr skips the
  // default check.
  const char* fallback;
  const char* other;
};
// Each row's other value must differ from its fallback, or the EXPECT_NE in EveryKeyWithItsDefault
// fails for that key.
const KeyRow kKeys[] = {
    {"label", R"("main")", R"("other")"},
    {"create", "true", "false"},
    {"url", R"("index.html")", R"("https://example.com/")"},
    {"userAgent", "null", R"("agent")"},
    {"dragDropEnabled", "true", "false"},
    {"center", "false", "true"},
    {"x", "null", "1"},
    {"y", "null", "1"},
    {"width", "800.0", "1"},
    {"height", "600.0", "1"},
    {"minWidth", "null", "1"},
    {"minHeight", "null", "1"},
    {"maxWidth", "null", "1"},
    {"maxHeight", "null", "1"},
    {"preventOverflow", "null", "true"},
    {"resizable", "true", "false"},
    {"maximizable", "true", "false"},
    {"minimizable", "true", "false"},
    {"closable", "true", "false"},
    {"title", nullptr, R"("other")"},
    {"fullscreen", "false", "true"},
    {"focus", "true", "false"},
    {"focusable", "true", "false"},
    {"transparent", "false", "true"},
    {"maximized", "false", "true"},
    {"visible", "true", "false"},
    {"decorations", "true", "false"},
    {"alwaysOnBottom", "false", "true"},
    {"alwaysOnTop", "false", "true"},
    {"visibleOnAllWorkspaces", "false", "true"},
    {"contentProtected", "false", "true"},
    {"skipTaskbar", "false", "true"},
    {"windowClassname", "null", R"("other")"},
    {"noRedirectionBitmap", "false", "true"},
    {"theme", "null", R"("dark")"},
    {"titleBarStyle", R"("visible")", R"("overlay")"},
    {"trafficLightPosition", "null", R"({"x": 1, "y": 2})"},
    {"hiddenTitle", "false", "true"},
    {"acceptFirstMouse", "false", "true"},
    {"tabbingIdentifier", "null", R"("other")"},
    {"additionalBrowserArgs", "null", R"("--other")"},
    {"shadow", "true", "false"},
    {"windowEffects", "null", R"({"effects": []})"},
    {"incognito", "false", "true"},
    {"parent", "null", R"("other")"},
    {"proxyUrl", "null", R"("http://proxy:8080/")"},
    {"zoomHotkeysEnabled", "false", "true"},
    {"browserExtensionsEnabled", "false", "true"},
    {"useHttpsScheme", "false", "true"},
    {"devtools", "null", "true"},
    {"backgroundColor", "null", "[1, 2, 3]"},
    {"backgroundThrottling", "null", R"("suspend")"},
    {"javascriptDisabled", "false", "true"},
    {"allowLinkPreview", "true", "false"},
    {"disableInputAccessoryView", "false", "true"},
    {"dataDirectory", "null", R"("other")"},
    {"dataStoreIdentifier", "null", "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]"},
    {"scrollBarStyle", R"("default")", R"("fluentOverlay")"},
    {"limitNavigationsToAppBoundDomains", "false", "true"},
    {"activityName", "null", R"("other")"},
    {"createdByActivityName", "null", R"("other")"},
    {"requestedBySceneIdentifier", "null", R"("other")"},
    {"generalAutofillEnabled", "true", "false"},
};

// The lower-case, hyphenated form of a key of several words.
std::string hyphenated(std::string_view key) {
  std::string out;
  for (char c : key) {
    // Only ASCII capitals are changed. For example, "dragDropEnabled" becomes "drag-drop-enabled",
    // and a key with no capitals comes back unchanged.
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// Reading a key's default back changes nothing, reading another value does,
// and a key of several words is read in its hyphenated form as well.
TEST(WindowSettings, EveryKeyWithItsDefault) {
  // The record read from an empty object is the baseline that every default must reproduce.
  const WindowSettings defaults = read(json::object());
  for (const KeyRow& row : kKeys) {
    SCOPED_TRACE(row.key);
    const json other = json::parse(row.other);
    // The braces build a one-key object, so any difference from the defaults comes from this key
    // alone.
    const WindowSettings changed = read({{row.key, other}});
    EXPECT_NE(changed, defaults);
    if (row.fallback != nullptr) {
      EXPECT_EQ(read({{row.key, json::parse(row.fallback)}}), defaults);
    }
    const std::string form = hyphenated(row.key);
    // Single-word keys such as "label" have no second spelling to check.
    if (form == row.key) continue;
    // "window-classname" is not read, so that key alone must give the defaults; every other
    // hyphenated form must give the same record as the original key.
    EXPECT_EQ(read({{form, other}}), std::string_view(row.key) == "windowClassname" ? defaults : changed) << form;
  }
  // An underscore spelling is checked for this one key only; "min_width" below shows it is not
  // taken in general.
  EXPECT_EQ(read({{"disable_input_accessory_view", true}}), read({{"disableInputAccessoryView", true}}));
}

TEST(WindowSettings, AcceptsEveryKeyForm) {
  // "OVERLAY" and "Dark" show that enum values are matched without regard to case, and that
  // hyphenated and plain keys can be mixed in one object.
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
  // An unknown theme falls back to Light and an unknown titleBarStyle is not an error, whereas
  // scrollBarStyle "fancy" below is.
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
  // "#10203040" is read as four bytes in order, giving 0x10, 0x20, 0x30 and 0x40.
  EXPECT_EQ(w.backgroundColor, (Color{0x10, 0x20, 0x30, 0x40}));
  EXPECT_EQ(w.trafficLightPosition, (LogicalPosition{1, 2}));
  EXPECT_EQ(w.backgroundThrottling, BackgroundThrottling::Suspend);
  EXPECT_EQ(w.scrollBarStyle, ScrollBarStyle::FluentOverlay);
  EXPECT_EQ(w.x, 5.0);
  // An explicit null for devtools leaves the optional empty, the same as its default.
  EXPECT_FALSE(w.devtools);
  EXPECT_EQ(read({{"url", "pages/about.html"}}).url, (WindowUrl{WindowUrl::Kind::App, "pages/about.html"}));
  EXPECT_EQ(read({{"url", "myapp://x"}}).url.kind, WindowUrl::Kind::CustomProtocol);
}

TEST(WindowSettings, WrongTypesAreErrorsNamingTheKey) {
  // Each bad object holds a single key, so bad.begin().key() is the key the error text must
  // mention.
  for (const json& bad : {json{{"width", "wide"}}, json{{"visible", 1}}, json{{"label", 7}},
                          json{{"backgroundColor", {300, 0, 0}}}, json{{"scrollBarStyle", "fancy"}}}) {
    auto r = window_settings_from_json(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_NE(r.error().text.find(bad.begin().key()), std::string::npos) << r.error().text;
  }
  // A top-level value that is not an object is rejected outright.
  EXPECT_FALSE(window_settings_from_json(json::array()));
}

}  // namespace
