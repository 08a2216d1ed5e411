#pragma once
// The application context: the record of everything a program's build
// fixes, which the program fills once per process before the shell runs.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assets.h"
#include "platform/permissions.h"
#include "platform/result.h"
#include "platform/window_settings.h"

namespace tovrik::platform {

struct ParsedUrl {
  std::string scheme;
  std::string host;
  int port = -1;  // -1: none given
  std::string path;
};

// Either an address or a folder; here always the folder of the built page.
struct FrontendLocation {
  bool is_url = false;
  std::string value;
};

// Values used only when installers are made; nothing at run time reads them.
struct PackagingValues {
  std::string minimum_system_version = "1";
  std::string macos_minimum_version = "10.13";
  std::string ios_minimum_version = "15.0";
  uint32_t numbers[2] = {24, 5};
  std::pair<uint32_t, uint32_t> sizes[3] = {{660, 400}, {180, 170}, {480, 170}};
  uint8_t switches[5] = {1, 1, 1, 1, 1};
};

struct AppConfiguration {
  std::optional<std::string> displayName;
  std::optional<std::string> appVersion;
  std::string appIdentifier;
  std::vector<WindowSettings> windowList;
  std::optional<std::string> contentSecurityPolicy;
  bool freezePagePrototypes = false;
  ParsedUrl devServerUrl;
  FrontendLocation frontendDirectory;
  std::vector<std::string> bundleIcons;
  PackagingValues packagingValues;
  std::unordered_map<std::string, nlohmann::json> pluginSettings;
};

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre_release;
  std::string build_metadata;
  bool operator==(const SemanticVersion&) const = default;
};

// Semantic Versioning 2.0.0; an error names the offending character.
Result<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageDetails {
  std::string name;
  SemanticVersion version;
  std::string_view authors;      // borrowed constant
  std::string_view description;  // borrowed constant
  std::string_view packageName;  // borrowed constant
};

struct Image {
  std::span<const uint8_t> rgba;  // borrowed constant pixels, rows from the top
  uint32_t width = 0;
  uint32_t height = 0;
};

struct Context {
  AppConfiguration configuration;
  std::unique_ptr<AssetProvider> assetProvider;
  std::optional<Image> defaultWindowIcon;
  std::optional<std::vector<uint8_t>> applicationIcon;
  PackageDetails packageDetails;
  AccessAuthority accessAuthority;
  std::optional<std::vector<std::string>> pluginScriptTexts;
};

}  // namespace tovrik::platform
