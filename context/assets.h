#pragma once
// The page's files, Brotli-compressed under their asset keys, in a constant
// table generated at build time from web/dist.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/assets.h"

namespace tovrik::context {

using platform::ContentHash;
using platform::ContentHashKind;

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

// Defined by the generated source; refers to constant data only.
EmbeddedAssetTable embedded_asset_table();

// The table behind the shell's asset-provider operations, in one heap block.
std::unique_ptr<platform::AssetProvider> make_asset_provider(EmbeddedAssetTable table);

}  // namespace tovrik::context
