#pragma once
// The format of a constant asset table: a program's page files, each one
// Brotli stream under its asset key, in a perfect-hash map; the lookup, the
// decoding, and the asset provider over such a table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/assets.h"

namespace tovrik::platform {

struct Displacement {
  uint32_t d1;
  uint32_t d2;
};

template <class Entry>
struct PerfectHashMap {
  std::span<const Displacement> displacements;
  std::span<const Entry> entries;
  uint64_t hash_key;
};

struct AssetEntry {
  std::string_view key;
  std::span<const uint8_t> stored;  // one complete Brotli stream
};

struct PageHashes {
  std::string_view key;
  std::span<const ContentHash> hashes;
};

struct EmbeddedAssetTable {
  PerfectHashMap<AssetEntry> assets;
  std::span<const ContentHash> global_hashes;
  PerfectHashMap<PageHashes> page_hashes;
};

// The three numbers a key's hash contributes to the perfect-hash lookup:
// g picks the displacement pair, f1 and f2 are combined with it.
struct KeyHashes {
  uint32_t g;
  uint32_t f1;
  uint32_t f2;
};

KeyHashes key_hashes(std::string_view key, uint64_t hash_key);

// The slot a key with these hashes lands in; the generator places entries
// with the same formula the lookup uses.
inline size_t slot_of(const KeyHashes& h, std::span<const Displacement> displacements, size_t entry_count) {
  const Displacement& d = displacements[h.g % displacements.size()];
  const uint32_t mixed = d.d2 + h.f1 * d.d1 + h.f2;  // wraps modulo 2^32
  return mixed % entry_count;
}

// Exactly one probe: the entry in the key's slot, if its key is the same bytes.
template <class Entry>
const Entry* find_entry(const PerfectHashMap<Entry>& map, std::string_view key) {
  if (map.displacements.empty() || map.entries.empty()) return nullptr;
  const Entry& entry = map.entries[slot_of(key_hashes(key, map.hash_key), map.displacements, map.entries.size())];
  return entry.key == key ? &entry : nullptr;
}

// Decodes one complete Brotli stream; none when the stream is bad, cut short
// or followed by stray bytes. The buffer starts at the stored length.
std::optional<std::vector<uint8_t>> brotli_decode(std::span<const uint8_t> stored);

// The table behind the shell's asset-provider operations, in one heap block.
std::unique_ptr<AssetProvider> make_asset_provider(EmbeddedAssetTable table);

}  // namespace tovrik::platform
