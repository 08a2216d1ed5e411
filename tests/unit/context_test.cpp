/*
 * Checks the context built from an empty embedded asset table: the application identity, the
 * single hidden main window, plugin settings, the parsed development address, package details, the
 * built-in window icon and the access catalogues. Some checks compare data addresses to show that
 * values are shared program constants rather than copies.
 */
#include "context/context.h"

#include <gtest/gtest.h>

namespace {

using namespace tovrik::context;
using namespace tovrik::platform;

// Each test builds a fresh context from an empty asset table, so only values fixed in the program
// are checked.
Context built() { return build_context(EmbeddedAssetTable{}); }

TEST(Context, CarriesTheApplicationIdentityAndOneHiddenMainWindow) {
  Context c = built();
  const auto& config = c.configuration;
  EXPECT_EQ(config.displayName, "Tovrik Desktop");
  EXPECT_EQ(config.appVersion, "0.0.2");
  EXPECT_EQ(config.appIdentifier, "com.tovrik.desktop");
  ASSERT_EQ(config.windowList.size(), 1u);
  const WindowSettings& main = config.windowList[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.title, "Tovrik Desktop");
  EXPECT_FALSE(main.visible);
  EXPECT_EQ(main.url, (WindowUrl{WindowUrl::Kind::App, "index.html"}));
  EXPECT_FALSE(config.contentSecurityPolicy);
  EXPECT_FALSE(config.freezePagePrototypes);
  EXPECT_EQ(config.bundleIcons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                         "icons/128x128@2x.png", "icons/icon.icns",
                                                         "icons/icon.ico"}));
  EXPECT_FALSE(config.frontendDirectory.is_url);
  EXPECT_EQ(config.frontendDirectory.value, "../dist");
}

TEST(Context, PluginSettingsHoldOnlyTheShellOpenSwitch) {
  Context c = built();
  const auto& settings = c.configuration.pluginSettings;
  ASSERT_EQ(settings.size(), 1u);
  // Only shell has an entry, which holds open set to true; the other bundled plugins get no
  // settings at all.
  EXPECT_EQ(settings.at("shell"), (nlohmann::json{{"open", true}}));
  for (const char* other : {"fs", "dialog", "store"}) EXPECT_EQ(settings.count(other), 0u) << other;
}

TEST(Context, DevelopmentAddressIsParsedButLocal) {
  const auto& url = built().configuration.devServerUrl;
  EXPECT_EQ(url.scheme, "http");
  EXPECT_EQ(url.host, "localhost");
  EXPECT_EQ(url.port, 1420);
  EXPECT_EQ(url.path, "/");
}

TEST(Context, PackageDetailsBorrowConstantsAndCopyTheName) {
  Context a = built();
  // A second context is built only to compare the description's data pointer with the first one's.
  Context b = built();
  const auto& p = a.packageDetails;
  EXPECT_EQ(p.name, "Tovrik Desktop");
  EXPECT_EQ(p.version, (SemanticVersion{0, 0, 2, "", ""}));
  EXPECT_EQ(p.authors, "Tovrik Team");
  EXPECT_EQ(p.description, "Tovrik Desktop - Amazon Seller Tools");
  EXPECT_EQ(p.packageName, "tovrik-desktop");
  // Borrowed: the same bytes in every context.
  EXPECT_EQ(p.description.data(), b.packageDetails.description.data());
  EXPECT_FALSE(a.applicationIcon);
  EXPECT_FALSE(a.pluginScriptTexts);
  EXPECT_TRUE(a.assetProvider);
}

TEST(Context, WindowIconIsThirtyTwoSquareWithTransparentCorners) {
  Context c = built();
  ASSERT_TRUE(c.defaultWindowIcon);
  const Image& icon = *c.defaultWindowIcon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 x 32 pixels at four bytes each gives 4096 bytes, stored row by row as RGBA.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // A pixel's alpha byte sits at (y * 32 + x) * 4 + 3; for (2, 2) that is 66 * 4 + 3 = 267.
  auto alpha = [&](int x, int y) { return icon.rgba[static_cast<size_t>((y * 32 + x) * 4 + 3)]; };
  auto rgb = [&](int x, int y) {
    const uint8_t* p = &icon.rgba[static_cast<size_t>((y * 32 + x) * 4)];
    return std::tuple{p[0], p[1], p[2], p[3]};
  };
  // The four corners and the pixel two steps in from the top-left corner are fully transparent.
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}, {2, 2}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(rgb(16, 4), (std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{52, 70, 93, 255}));     // slate
  EXPECT_EQ(rgb(9, 16), (std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{255, 255, 255, 255}));  // bar
  EXPECT_EQ(rgb(20, 10), (std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{255, 255, 255, 255}));  // upper block
  EXPECT_EQ(rgb(20, 20), (std::tuple<uint8_t, uint8_t, uint8_t, uint8_t>{157, 179, 206, 255}));  // lower block
  // The pixels are the program's constant data, never copied.
  EXPECT_EQ(icon.rgba.data(), default_window_icon_pixels().data());
}

TEST(WindowSettings, ProgramRecordEqualsTheReaderOnItsSixOwnValues) {
  auto program = built().configuration.windowList.at(0);
  const nlohmann::json six = {{"title", "Tovrik Desktop"}, {"width", 1280}, {"height", 800},
                              {"minWidth", 800},           {"minHeight", 600}, {"visible", false}};
  // Reading only these six values from JSON must give a record equal to the program's main window,
  // so every other field of the program's record matches the reader's defaults.
  auto read = window_settings_from_json(six);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read.value(), program);
}

TEST(ContextAuthority, TheContextCarriesTheCatalogues) {
  Context context = built();
  const AccessAuthority& a = context.accessAuthority;
  // The context must carry exactly 14 catalogues, 140 fs permissions, no app manifest and no
  // allowed commands.
  EXPECT_EQ(a.catalogues.size(), 14u);
  EXPECT_FALSE(a.hasAppManifest);
  EXPECT_TRUE(a.allowedCommands.empty());
  ASSERT_NE(a.catalogue("fs"), nullptr);
  EXPECT_EQ(a.catalogue("fs")->permissions.size(), 140u);
}

}  // namespace
