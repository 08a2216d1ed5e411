#include "tools/asset_table_builder.h"

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tovrik::tools {
namespace fs = std::filesystem;

std::vector<SourceFile> collect_files(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw std::runtime_error("not a folder: " + folder.string());
  std::vector<SourceFile> files;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + it->path().string());
    SourceFile file;
    file.key = "/" + it->path().lexically_relative(folder).generic_string();
    file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + it->path().string());
    files.push_back(std::move(file));
  }
  if (ec) throw std::runtime_error("cannot list " + folder.string() + ": " + ec.message());
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

std::vector<uint8_t> brotli_compress(std::span<const uint8_t> bytes) {
  // The streaming encoder keeps the 22-bit window in the stream header for
  // every input; the one-shot call writes a shorter header for empty files.
  BrotliEncoderState* encoder = BrotliEncoderCreateInstance(nullptr, nullptr, nullptr);
  if (encoder == nullptr) throw std::runtime_error("Brotli encoder unavailable");
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_QUALITY, BROTLI_MAX_QUALITY);
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_LGWIN, 22);
  BrotliEncoderSetParameter(encoder, BROTLI_PARAM_SIZE_HINT, static_cast<uint32_t>(std::min<size_t>(bytes.size(), 1u << 30)));
  std::vector<uint8_t> out;
  size_t available_in = bytes.size();
  const uint8_t* next_in = bytes.data();
  bool ok = true;
  while (ok) {
    uint8_t buffer[65536];
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    ok = BrotliEncoderCompressStream(encoder, BROTLI_OPERATION_FINISH, &available_in, &next_in, &available_out,
                                     &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
    if (BrotliEncoderIsFinished(encoder)) break;
  }
  BrotliEncoderDestroyInstance(encoder);
  if (!ok) throw std::runtime_error("Brotli compression failed");
  return out;
}

std::string sha256_source_hash(std::span<const uint8_t> bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, bytes.data(), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize digest_len = sizeof digest;
  g_checksum_get_digest(checksum, digest, &digest_len);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, digest_len);
  std::string text = "'sha256-" + std::string(base64) + "'";
  g_free(base64);
  return text;
}

namespace {

constexpr size_t kKeysPerBucket = 5;

// One try at placing every key under this hash key; empty when a bucket
// finds no displacement pair that fits.
bool try_layout(const std::vector<std::string>& keys, uint64_t hash_key, PerfectHashLayout& layout) {
  const size_t n = keys.size();
  const size_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<platform::KeyHashes> hashes;
  hashes.reserve(n);
  for (const std::string& key : keys) hashes.push_back(platform::key_hashes(key, hash_key));

  std::vector<std::vector<size_t>> buckets(bucket_count);
  for (size_t i = 0; i < n; ++i) buckets[hashes[i].g % bucket_count].push_back(i);
  std::vector<size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr size_t kFree = static_cast<size_t>(-1);
  std::vector<size_t> key_in_slot(n, kFree);
  std::vector<platform::Displacement> displacements(bucket_count, platform::Displacement{0, 0});
  std::vector<size_t> tried_slots;
  for (size_t bucket : order) {
    const std::vector<size_t>& members = buckets[bucket];
    if (members.empty()) continue;
    bool placed = false;
    for (uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        const platform::Displacement pair{d1, d2};
        tried_slots.clear();
        bool fits = true;
        for (size_t member : members) {
          const size_t slot = platform::slot_of(hashes[member], std::span(&pair, 1), n);
          if (key_in_slot[slot] != kFree ||
              std::find(tried_slots.begin(), tried_slots.end(), slot) != tried_slots.end()) {
            fits = false;
            break;
          }
          tried_slots.push_back(slot);
        }
        if (!fits) continue;
        for (size_t i = 0; i < members.size(); ++i) key_in_slot[tried_slots[i]] = members[i];
        displacements[bucket] = pair;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  layout.hash_key = hash_key;
  layout.displacements = std::move(displacements);
  layout.key_in_slot = std::move(key_in_slot);
  return true;
}

}  // namespace

PerfectHashLayout build_perfect_hash(const std::vector<std::string>& keys) {
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
    throw std::runtime_error("duplicate asset key");
  }
  // Hash keys are drawn from a fixed sequence so that the same files always
  // give the same table.
  uint64_t hash_key = 0x5eed'7a61'e000'0001ULL;
  PerfectHashLayout layout;
  if (keys.empty()) {
    layout.hash_key = hash_key;
    return layout;
  }
  for (int attempt = 0; attempt < 100000; ++attempt) {
    if (try_layout(keys, hash_key, layout)) return layout;
    hash_key = hash_key * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  throw std::runtime_error("no perfect-hash layout found");
}

GeneratedTable build_table(const std::vector<SourceFile>& files) {
  std::vector<std::string> keys;
  for (const SourceFile& file : files) keys.push_back(file.key);
  GeneratedTable table;
  table.layout = build_perfect_hash(keys);
  for (size_t index : table.layout.key_in_slot) {
    table.entries.push_back({files[index].key, brotli_compress(files[index].bytes)});
  }
  for (const SourceFile& file : files) {
    if (file.key.ends_with(".js") || file.key.ends_with(".mjs")) {
      table.script_hashes.push_back(sha256_source_hash(file.bytes));
    }
  }
  return table;
}

namespace {

// A C++ string literal that holds exactly these bytes.
std::string literal(std::string_view bytes) {
  std::string out = "std::string_view(\"";
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", c);
      out += octal;
    }
  }
  out += "\", " + std::to_string(bytes.size()) + ")";
  return out;
}

}  // namespace

std::string emit_source(const GeneratedTable& table, std::string_view function_name) {
  std::ostringstream out;
  out << "// Generated at build time from the page's built files; do not edit.\n"
         "#include \"platform/asset_table.h\"\n\n"
         "namespace tovrik::context {\n"
         "namespace {\n\n"
         "using platform::AssetEntry;\n"
         "using platform::ContentHash;\n"
         "using platform::ContentHashKind;\n"
         "using platform::Displacement;\n"
         "using platform::EmbeddedAssetTable;\n"
         "using platform::PageHashes;\n"
         "using platform::PerfectHashMap;\n\n";
  for (size_t i = 0; i < table.entries.size(); ++i) {
    const GeneratedEntry& entry = table.entries[i];
    out << "// " << entry.key.size() << "-byte key, slot " << i << "\n";
    out << "constexpr uint8_t kStored" << i << "[" << entry.stored.size() << "] = {";
    for (size_t b = 0; b < entry.stored.size(); ++b) {
      if (b % 24 == 0) out << "\n   ";
      out << ' ' << static_cast<unsigned>(entry.stored[b]) << ',';
    }
    out << "\n};\n\n";
  }
  const std::string hash_key = std::to_string(table.layout.hash_key) + "ULL";
  std::string entries = "std::span<const AssetEntry>()";
  if (!table.entries.empty()) {
    out << "constexpr AssetEntry kEntries[] = {\n";
    for (size_t i = 0; i < table.entries.size(); ++i) {
      out << "    {" << literal(table.entries[i].key) << ", std::span<const uint8_t>(kStored" << i << ")},\n";
    }
    out << "};\n\n";
    entries = "std::span<const AssetEntry>(kEntries)";
  }
  std::string displacements = "std::span<const Displacement>()";
  if (!table.layout.displacements.empty()) {
    out << "constexpr Displacement kDisplacements[] = {";
    for (const platform::Displacement& d : table.layout.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
    out << "};\n\n";
    displacements = "std::span<const Displacement>(kDisplacements)";
  }
  std::string hashes = "std::span<const ContentHash>()";
  if (!table.script_hashes.empty()) {
    out << "constexpr ContentHash kGlobalHashes[] = {\n";
    for (const std::string& hash : table.script_hashes) {
      out << "    {ContentHashKind::Script, " << literal(hash) << "},\n";
    }
    out << "};\n\n";
    hashes = "std::span<const ContentHash>(kGlobalHashes)";
  }
  out << "}  // namespace\n\n"
      << "EmbeddedAssetTable " << function_name << "() {\n"
      << "  return EmbeddedAssetTable{\n"
      << "      PerfectHashMap<AssetEntry>{" << displacements << ", " << entries << ", " << hash_key << "},\n"
      << "      " << hashes << ",\n"
      << "      PerfectHashMap<PageHashes>{std::span<const Displacement>(), std::span<const PageHashes>(), " << hash_key
      << "},\n"
      << "  };\n"
      << "}\n\n"
      << "}  // namespace tovrik::context\n";
  return out.str();
}

}  // namespace tovrik::tools
