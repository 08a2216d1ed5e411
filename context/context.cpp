/*
 * Builds the program's shell context record from compile-time constants. The pieces are the
 * configuration with its single main window, the development server address parsed through GLib,
 * an asset provider built from the embedded table, the package details with a parsed version, the
 * 32 x 32 default icon and the access authority. Values fixed by the build go through
 * expect_valid, so a parse failure stops the process instead of returning an error. The context
 * thread's entry point only forwards to build_context.
 */
#include "context/context.h"

#include <glib.h>

#include <string>

#include "platform/fatal.h"

namespace tovrik::context {

using platform::AppConfiguration;
using platform::build_access_authority;
using platform::Context;
using platform::EmbeddedAssetTable;
using platform::FrontendLocation;
using platform::Image;
using platform::make_asset_provider;
using platform::PackageDetails;
using platform::parse_semantic_version;
using platform::ParsedUrl;
using platform::WindowSettings;
using platform::WindowUrl;

namespace {

constexpr std::string_view kDevServerUrl = "http://localhost:1420/";
constexpr std::string_view kAuthors = "Tovrik Team";
constexpr std::string_view kDescription = "Tovrik Desktop - Amazon Seller Tools";
constexpr std::string_view kPackageName = "tovrik-desktop";

// A value that the build guarantees; an error here is a broken build.
template <class T>
T expect_valid(platform::Result<T> result) {
  // A success is moved out of the result without a copy; only a failed parse reaches fatal_stop.
  if (!result) {
    platform::fatal_stop("a value fixed by the build did not parse: " + result.error().text);
  }
  return std::move(result).value();
}

platform::Result<ParsedUrl> parse_url(std::string_view text) {
  GError* error = nullptr;
  // The view is copied because g_uri_parse needs a null-terminated string.
  std::string owned(text);
  GUri* uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, &error);
  if (uri == nullptr) {
    // The message is copied into the error before the GError that owns it is freed.
    platform::Error e{error->message};
    g_error_free(error);
    return e;
  }
  // A URI without a host gives null, stored as "". For kDevServerUrl this yields scheme "http",
  // host "localhost", port 1420 and path "/".
  ParsedUrl url{g_uri_get_scheme(uri), g_uri_get_host(uri) ? g_uri_get_host(uri) : "", g_uri_get_port(uri),
                g_uri_get_path(uri)};
  // The getters return strings owned by the GUri, so the record is filled before this unref.
  g_uri_unref(uri);
  return url;
}

// The main window opens at 1280 x 800, can shrink to no less than 800 x 600, starts hidden, and
// loads the app URL "index.html".
WindowSettings main_window_record(const std::string& title) {
  WindowSettings w;
  w.label = "main";
  w.url = WindowUrl{WindowUrl::Kind::App, "index.html"};
  w.title = title;
  w.width = 1280.0;
  w.height = 800.0;
  w.minWidth = 800.0;
  w.minHeight = 600.0;
  w.visible = false;
  return w;
}

}  // namespace

Context build_context(EmbeddedAssetTable assets) {
  std::string display_name(kDisplayName);
  std::string version(kVersion);

  AppConfiguration config;
  config.displayName = display_name;
  config.appVersion = version;
  config.appIdentifier = std::string(kIdentifier);
  config.windowList.push_back(main_window_record(display_name));
  // The address is parsed on every build, and a malformed constant stops the process here.
  config.devServerUrl = expect_valid(parse_url(kDevServerUrl));
  config.frontendDirectory = FrontendLocation{false, "../dist"};
  config.bundleIcons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
  config.pluginSettings.emplace("shell", nlohmann::json{{"open", true}});

  // The table is moved in, so assets is not used after this line.
  auto provider = make_asset_provider(std::move(assets));

  // kVersion ("0.0.2") must parse as a semantic version, or the process stops.
  PackageDetails package{display_name, expect_valid(parse_semantic_version(version)), kAuthors, kDescription,
                         kPackageName};

  // Fields are positional, so this order must follow Context's declaration. The icon's 32 x 32
  // must match the pixel span's size, which is 32 * 32 * 4 bytes.
  return Context{
      std::move(config),
      std::move(provider),
      Image{default_window_icon_pixels(), 32, 32},
      std::nullopt,
      std::move(package),
      build_access_authority(),
      std::nullopt,
  };
}

Context context_thread_entry(EmbeddedAssetTable assets) { return build_context(std::move(assets)); }

}  // namespace tovrik::context
