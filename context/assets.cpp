/*
 * Supplies an asset provider whose answers do not depend on the table it is given: only the key
 * "/index.html" yields bytes, a fixed HTML page, while the listing and content-hash queries return
 * empty vectors. The provider needs no setup, so setup does nothing.
 */
#include "context/assets.h"

#include <string>

namespace tovrik::context {
namespace {

// Temporary provider: one fixed page until the generated table is served.
class PlaceholderProvider final : public platform::AssetProvider {
 public:
  void setup(platform::App&) override {}
  // Matching is exact, so "/", "index.html" or "/index.html?x" all get nullopt.
  std::optional<std::vector<uint8_t>> asset_get(std::string_view key) const override {
    if (key != "/index.html") return std::nullopt;
    // A function-local static, so the page text is built once; each call still returns its own
    // vector copied from it.
    static const std::string page =
        "<!doctype html><html><head><meta charset=\"UTF-8\"><title>Tovrik Desktop</title></head>"
        "<body><div id=\"root\">Tovrik Desktop</div></body></html>";
    return std::vector<uint8_t>(page.begin(), page.end());
  }
  // Empty, so anything that walks the assets sees none, even though "/index.html" can be fetched.
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> asset_iter() const override { return {}; }
  std::vector<platform::ContentHash> asset_content_hashes(std::string_view) const override { return {}; }
};

}  // namespace

// The table argument is taken by value and discarded, and each call makes a new provider.
std::unique_ptr<platform::AssetProvider> make_asset_provider(EmbeddedAssetTable) {
  return std::make_unique<PlaceholderProvider>();
}

}  // namespace tovrik::context
