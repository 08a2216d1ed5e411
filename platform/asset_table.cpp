#include "platform/asset_table.h"

#include <brotli/decode.h>

#include "platform/siphash.h"

namespace tovrik::platform {

KeyHashes key_hashes(std::string_view key, uint64_t hash_key) {
  const Hash128 h = siphash13_128(0, hash_key, key);
  return {static_cast<uint32_t>(h.low >> 32), static_cast<uint32_t>(h.low), static_cast<uint32_t>(h.high)};
}

std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stored) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (decoder == nullptr) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(stored.size());
  size_t available_in = stored.size();
  const uint8_t* next_in = stored.data();
  BrotliDecoderResult result;
  do {
    // The decoder writes into its own window and lends us what it has; this
    // costs one copy, where decoding into a buffer that is resized as it
    // fills costs zero-filling and page faults on every request.
    size_t available_out = 0;
    result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, nullptr, nullptr);
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT && !BrotliDecoderHasMoreOutput(decoder)) {
      result = BROTLI_DECODER_RESULT_ERROR;  // would never progress
    }
    while (BrotliDecoderHasMoreOutput(decoder)) {
      size_t size = 0;
      const uint8_t* chunk = BrotliDecoderTakeOutput(decoder, &size);
      out.insert(out.end(), chunk, chunk + size);
    }
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(decoder);
  // Anything but a stream that ends exactly where the stored bytes end is
  // refused: a cut stream asks for more input, a bad one reports an error.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
  return out;
}

namespace {

class EmbeddedAssetProvider final : public AssetProvider {
 public:
  explicit EmbeddedAssetProvider(EmbeddedAssetTable table) : table_(table) {}

  void setup(App&) override {}

  std::optional<std::vector<uint8_t>> asset_get(std::string_view key) const override {
    const AssetEntry* entry = find_entry(table_.assets, key);
    if (entry == nullptr) return std::nullopt;
    return brotli_decode(entry->stored);
  }

  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> asset_iter() const override {
    std::vector<std::pair<std::string_view, std::span<const uint8_t>>> pairs;
    pairs.reserve(table_.assets.entries.size());
    for (const AssetEntry& entry : table_.assets.entries) pairs.emplace_back(entry.key, entry.stored);
    return pairs;
  }

  std::vector<ContentHash> asset_content_hashes(std::string_view page_key) const override {
    std::vector<ContentHash> hashes(table_.global_hashes.begin(), table_.global_hashes.end());
    if (const PageHashes* page = find_entry(table_.page_hashes, page_key)) {
      hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
    }
    return hashes;
  }

 private:
  EmbeddedAssetTable table_;
};

}  // namespace

std::unique_ptr<AssetProvider> make_asset_provider(EmbeddedAssetTable table) {
  return std::make_unique<EmbeddedAssetProvider>(table);
}

}  // namespace tovrik::platform
