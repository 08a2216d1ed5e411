#pragma once
// Build-time side of the embedded asset table: reads a folder of built page
// files, compresses them, places their keys in a perfect-hash table and
// writes the C++ source that defines the constant table.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/asset_table.h"

namespace tovrik::tools {

struct SourceFile {
  std::string key;  // "/" + the path relative to the folder, "/"-separated
  std::vector<uint8_t> bytes;
};

// Every regular file below the folder, ordered by key. Throws
// std::runtime_error when the folder cannot be read.
std::vector<SourceFile> collect_files(const std::filesystem::path& folder);

// One complete Brotli stream: quality 11, 22-bit window.
std::vector<uint8_t> brotli_compress(std::span<const uint8_t> bytes);

// "'sha256-" + Base64 of the SHA-256 digest + "'" (53 characters).
std::string sha256_source_hash(std::span<const uint8_t> bytes);

struct PerfectHashLayout {
  uint64_t hash_key = 0;
  std::vector<platform::Displacement> displacements;
  std::vector<size_t> key_in_slot;  // slot -> index into the keys given
};

// Searches a hash key and displacement pairs under which every key lands in
// a slot of its own. The search is deterministic. Throws on duplicate keys.
PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys);

struct GeneratedEntry {
  std::string key;
  std::vector<uint8_t> stored;
};

struct GeneratedTable {
  PerfectHashLayout layout;
  std::vector<GeneratedEntry> entries;  // in slot order
  std::vector<std::string> script_hashes;
};

GeneratedTable build_table(const std::vector<SourceFile>& files);

// C++ source defining `tovrik::context::<function_name>()`.
std::string emit_source(const GeneratedTable& table, std::string_view function_name);

}  // namespace tovrik::tools
