#pragma once
// What the shell needs from whoever holds the page's files.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrik::platform {

class App;

enum class ContentHashKind : uint8_t { Script = 0, Style = 1 };

struct ContentHash {
  ContentHashKind kind;
  std::string_view text;  // "'sha256-<base64>'"
};

class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  // Called once at the first ready event, after the windows exist.
  virtual void setup(App& app) = 0;
  // Decoded bytes of the file under this key, in a fresh buffer.
  virtual std::optional<std::vector<uint8_t>> asset_get(std::string_view key) const = 0;
  // Every (key, stored bytes) pair in slot order, without decoding.
  virtual std::vector<std::pair<std::string_view, std::span<const uint8_t>>> asset_iter() const = 0;
  // Global hashes first, then the page's own.
  virtual std::vector<ContentHash> asset_content_hashes(std::string_view page_key) const = 0;
};

}  // namespace tovrik::platform
