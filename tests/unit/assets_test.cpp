// The embedded asset table: lookup, decoding, content hashes, and the
// generator that builds it. Most cases use a small table generated from
// tests/fixtures/assets at build time; the last ones check the real page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "context/assets.h"
#include "platform/asset_table.h"
#include "tools/asset_table_builder.h"

namespace tovrik::context {
// Declared here rather than in a header; each call returns the table over the fixture files.
platform::EmbeddedAssetTable fixture_asset_table();
}

namespace tovrik::platform {
namespace {

// TOVRIK_SOURCE_DIR comes from the build, so fixtures are read from the source tree.
const std::filesystem::path kFixtureDir = std::filesystem::path(TOVRIK_SOURCE_DIR) / "tests/fixtures/assets";

// The key's leading slash is dropped, so "/assets/app.js" opens kFixtureDir/assets/app.js. A file
// that fails to open records a failure and yields no bytes.
std::vector<uint8_t> read_fixture(std::string_view key) {
  std::ifstream in(kFixtureDir / std::filesystem::path(key.substr(1)), std::ios::binary);
  EXPECT_TRUE(in) << key;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The full fixture set, including a key with non-ASCII bytes and one with a space, both of which
// must appear unescaped.
const std::set<std::string> kFixtureKeys = {
    "/assets/app.js", "/assets/style.css", "/broken.html", "/caf\xC3\xA9.txt", "/data.json",     "/docs/guide.html",
    "/docs/index.html", "/index.html",    "/logo.svg",    "/notes.txt",       "/with space.txt",
};

// SHA-256 of tests/fixtures/assets/assets/app.js, Base64, computed outside.
constexpr std::string_view kFixtureScriptHash = "'sha256-5kSpz7ekWgeGBtNn/PIFkn+onF8CaoB+DZSfzBmQGtw='";

// asset_iter must list entries in slot order and hand out the table's own bytes, and each key must
// decode to the file on disk.
TEST(AssetTable, EveryGeneratedKeyIsFoundAndDecodesToTheFile) {
  const EmbeddedAssetTable table = context::fixture_asset_table();
  const auto provider = make_asset_provider(table);
  const auto pairs = provider->asset_iter();
  ASSERT_EQ(pairs.size(), kFixtureKeys.size());
  std::set<std::string> seen;
  for (size_t slot = 0; slot < pairs.size(); ++slot) {
    const auto& [key, stored] = pairs[slot];
    seen.emplace(key);
    // Slot order, and the table's own bytes rather than copies.
    EXPECT_EQ(key.data(), table.assets.entries[slot].key.data());
    EXPECT_EQ(stored.data(), table.assets.entries[slot].stored.data());
    // find_entry returns the address of the slot itself.
    EXPECT_EQ(find_entry(table.assets, key), &table.assets.entries[slot]) << key;
    const auto decoded = provider->asset_get(key);
    ASSERT_TRUE(decoded.has_value()) << key;
    EXPECT_EQ(*decoded, read_fixture(key)) << key;
  }
  EXPECT_EQ(seen, kFixtureKeys);
}

// Keys are compared byte for byte, with no case folding, no trimming of slashes or whitespace, and
// no prefix match.
TEST(AssetTable, OnlyExactKeysMatch) {
  const auto provider = make_asset_provider(context::fixture_asset_table());
  for (std::string_view absent : {"index.html", "/INDEX.HTML", "/Index.html", "/index.htm", "/index.html/",
                                  "//index.html", "/index.html ", "", "/", "/assets", "/assets/", "/assets/app",
                                  "/assets/app.JS", "/missing.js"}) {
    EXPECT_FALSE(provider->asset_get(absent).has_value()) << '"' << absent << '"';
  }
  // The length of 12 includes a trailing NUL, so keys are compared at their full length, not as C
  // strings.
  EXPECT_FALSE(provider->asset_get(std::string_view("/index.html\0", 12)).has_value());
}

// A default table has no entries, no pages and no hashes, and every lookup misses.
TEST(AssetTable, EmptyMapFindsNothing) {
  const auto provider = make_asset_provider(EmbeddedAssetTable{});
  EXPECT_FALSE(provider->asset_get("/index.html").has_value());
  EXPECT_TRUE(provider->asset_iter().empty());
  EXPECT_TRUE(provider->asset_content_hashes("/index.html").empty());
}

// Slots worked out by hand apart from this code (SipHash-1-3, 128 bits, key
// words 0 and the hash key; g = bits 32-63 of the low word, f1 = bits 0-31
// of it, f2 = bits 0-31 of the high word; (d2 + f1 * d1 + f2) mod 2^32, then
// mod the entry count). The large d1 values overflow 32 bits, and each key
// lands on another displacement pair than its neighbours.
TEST(AssetLookup, KeysLandInTheSlotsComputedApart) {
  static constexpr Displacement kFivePairs[] = {
      {0xFFFFFFFB, 7}, {3, 0xFFFFFFF0}, {0x9E3779B9, 12345}, {1, 0}, {0xDEADBEEF, 0xCAFEBABE}};
  static constexpr Displacement kThreePairs[] = {{0xFFFFFFFF, 0xFFFFFFFF}, {0x80000001, 5}, {2, 0}};
  struct Case {
    std::span<const Displacement> pairs;
    uint64_t hash_key;
    size_t entries;
    std::string_view key;
    size_t slot;
  };
  const Case cases[] = {
      {kFivePairs, 0x0123456789abcdefULL, 11, "/index.html", 7},
      {kFivePairs, 0x0123456789abcdefULL, 11, "/assets/index-CNcSpzTG.css", 2},
      {kFivePairs, 0x0123456789abcdefULL, 11, "/assets/index-BKYCNynj.js", 1},
      {kFivePairs, 0x0123456789abcdefULL, 11, "/docs/guide.html", 8},
      {kFivePairs, 0x0123456789abcdefULL, 11, "", 3},
      {kThreePairs, 0xffffffffffffffffULL, 7, "/index.html", 6},
      {kThreePairs, 0xffffffffffffffffULL, 7, "/assets/index-CNcSpzTG.css", 1},
      {kThreePairs, 0xffffffffffffffffULL, 7, "/assets/index-BKYCNynj.js", 2},
      {kThreePairs, 0xffffffffffffffffULL, 7, "/caf\xC3\xA9.txt", 3},
      {kThreePairs, 0xffffffffffffffffULL, 7, "", 0},
  };
  for (const Case& c : cases) {
    // Every other slot holds a key that matches nothing searched here.
    std::vector<AssetEntry> entries(c.entries, AssetEntry{"/other", {}});
    // Only the expected slot holds the key, so find_entry returns it only if the hash lands
    // exactly there; the empty key is hashed like any other.
    entries[c.slot].key = c.key;
    const PerfectHashMap<AssetEntry> map{c.pairs, entries, c.hash_key};
    EXPECT_EQ(find_entry(map, c.key), &entries[c.slot]) << '"' << c.key << "\" in " << c.entries << " slots";
  }
}

// A table whose entries keep their keys and slots but carry damaged bodies.
struct DamagedTable {
  // bodies owns the damaged bytes, and entries pair each original key with its damaged body.
  std::vector<std::vector<uint8_t>> bodies;
  std::vector<AssetEntry> entries;
  EmbeddedAssetTable table;
};

// Each damage, from one byte short to one stray byte added, must make asset_get return nothing
// rather than partial or padded data.
TEST(AssetTable, BodyCutShortOrFollowedByStrayBytesYieldsNone) {
  const EmbeddedAssetTable original = context::fixture_asset_table();
  const std::vector<std::pair<const char*, std::vector<uint8_t> (*)(std::span<const uint8_t>)>> damages = {
      {"last byte cut", [](std::span<const uint8_t> s) { return std::vector<uint8_t>(s.begin(), s.end() - 1); }},
      {"half cut", [](std::span<const uint8_t> s) { return std::vector<uint8_t>(s.begin(), s.begin() + s.size() / 2); }},
      {"empty", [](std::span<const uint8_t>) { return std::vector<uint8_t>(); }},
      {"stray byte", [](std::span<const uint8_t> s) {
         std::vector<uint8_t> v(s.begin(), s.end());
         v.push_back(0);
         return v;
       }},
  };
  for (const auto& [name, damage] : damages) {
    DamagedTable damaged;
    for (const AssetEntry& entry : original.assets.entries) damaged.bodies.push_back(damage(entry.stored));
    for (size_t i = 0; i < original.assets.entries.size(); ++i) {
      damaged.entries.push_back({original.assets.entries[i].key, damaged.bodies[i]});
    }
    // Copying the original keeps its displacements and hash key, so each key still reaches its
    // slot and only decoding can fail.
    damaged.table = original;
    damaged.table.assets.entries = damaged.entries;
    const auto provider = make_asset_provider(damaged.table);
    for (const AssetEntry& entry : damaged.entries) {
      EXPECT_FALSE(provider->asset_get(entry.key).has_value()) << name << ' ' << entry.key;
    }
  }
}

// No page has its own hashes here, so every path, even one with no page, gets the single global
// script hash.
TEST(AssetTable, ContentHashesHoldTheScriptHashForEveryPage) {
  const auto provider = make_asset_provider(context::fixture_asset_table());
  for (std::string_view page : {"/index.html", "/docs/index.html", "/no-such-page"}) {
    const auto hashes = provider->asset_content_hashes(page);
    ASSERT_EQ(hashes.size(), 1u) << page;
    EXPECT_EQ(hashes[0].kind, ContentHashKind::Script);
    EXPECT_EQ(hashes[0].text, kFixtureScriptHash);
    EXPECT_EQ(hashes[0].text.size(), 53u);
  }
}

// Global hashes come first, then the page's own in their stored order. The page lookup is exact,
// so a different case gets the globals alone.
TEST(AssetTable, PageHashesFollowTheGlobalOnes) {
  const std::vector<std::string> pages = {"/index.html", "/docs/index.html", "/about.html"};
  // key_in_slot maps each slot to the index of the key placed there, so the loop below lays
  // entries out in slot order.
  const tools::PerfectHashLayout layout = tools::build_perfect_hash(pages);
  static constexpr ContentHash kGlobal[] = {{ContentHashKind::Script, "'sha256-global'"}};
  static constexpr ContentHash kDocs[] = {{ContentHashKind::Style, "'sha256-docs-1'"},
                                          {ContentHashKind::Script, "'sha256-docs-2'"}};
  std::vector<PageHashes> entries;
  for (size_t index : layout.key_in_slot) {
    entries.push_back({pages[index], pages[index] == "/docs/index.html" ? std::span<const ContentHash>(kDocs)
                                                                         : std::span<const ContentHash>()});
  }
  EmbeddedAssetTable table{};
  table.global_hashes = kGlobal;
  table.page_hashes = {layout.displacements, entries, layout.hash_key};
  const auto provider = make_asset_provider(table);

  const auto docs = provider->asset_content_hashes("/docs/index.html");
  ASSERT_EQ(docs.size(), 3u);
  EXPECT_EQ(docs[0].text, "'sha256-global'");
  EXPECT_EQ(docs[1].text, "'sha256-docs-1'");
  EXPECT_EQ(docs[1].kind, ContentHashKind::Style);
  EXPECT_EQ(docs[2].text, "'sha256-docs-2'");
  EXPECT_EQ(provider->asset_content_hashes("/index.html").size(), 1u);
  EXPECT_EQ(provider->asset_content_hashes("/docs/INDEX.html").size(), 1u);
}

// Eight threads read the same page 200 times each. Each writes only its own mismatch counter, so
// no shared count needs a lock.
TEST(AssetTable, ConcurrentReadersGetTheSameBytes) {
  const auto provider = make_asset_provider(context::fixture_asset_table());
  const std::vector<uint8_t> expected = read_fixture("/index.html");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(8, 0);
  for (size_t t = 0; t < mismatches.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const auto got = provider->asset_get("/index.html");
        if (!got || *got != expected) ++mismatches[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Passes only when every counter stayed 0.
  EXPECT_EQ(std::count(mismatches.begin(), mismatches.end(), 0), static_cast<long>(mismatches.size()));
}

// --- The generator ---------------------------------------------------------

TEST(AssetGenerator, CollectsEveryFileUnderItsRootedSlashKeyInOrder) {
  // Keys are rooted, slash-separated and sorted; a folder that does not exist throws.
  const auto files = tools::collect_files(kFixtureDir);
  std::vector<std::string> keys;
  for (const auto& file : files) keys.push_back(file.key);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), kFixtureKeys);
  EXPECT_THROW(tools::collect_files(kFixtureDir / "no-such-folder"), std::runtime_error);
}

TEST(AssetGenerator, PlacesEveryKeyInASlotOfItsOwn) {
  // Counts run from a single key up to 1000, covering both partial and full groups of five.
  for (size_t count : {1u, 2u, 3u, 4u, 5u, 6u, 11u, 100u, 1000u}) {
    std::vector<std::string> keys;
    // Multiples of 7919 give 0, 7919, 15838 and so on, so "file-1" in the last check is never
    // among them.
    for (size_t i = 0; i < count; ++i) keys.push_back("/assets/file-" + std::to_string(i * 7919) + ".js");
    const tools::PerfectHashLayout layout = tools::build_perfect_hash(keys);
    ASSERT_EQ(layout.key_in_slot.size(), count);
    // One displacement pair per five keys, rounded up: 11 keys give (11 + 4) / 5 = 3 pairs, and 1
    // key gives 1.
    EXPECT_EQ(layout.displacements.size(), (count + 4) / 5);
    std::vector<AssetEntry> entries;
    for (size_t index : layout.key_in_slot) entries.push_back({keys[index], {}});
    const PerfectHashMap<AssetEntry> map{layout.displacements, entries, layout.hash_key};
    for (const std::string& key : keys) {
      const AssetEntry* found = find_entry(map, key);
      ASSERT_NE(found, nullptr) << count << ' ' << key;
      EXPECT_EQ(found->key, key);
    }
    EXPECT_EQ(find_entry(map, "/assets/file-1.js"), nullptr);
  }
  // No keys give no pairs, and a duplicate key cannot get a slot of its own, so it throws.
  EXPECT_TRUE(tools::build_perfect_hash({}).displacements.empty());
  EXPECT_THROW(tools::build_perfect_hash({"/a", "/b", "/a"}), std::runtime_error);
}

// The layout depends only on the keys, so rebuilding from the same files gives the same table.
TEST(AssetGenerator, SameFilesGiveTheSameLayout) {
  const std::vector<std::string> keys = {"/index.html", "/assets/a.js", "/assets/b.css"};
  const auto a = tools::build_perfect_hash(keys);
  const auto b = tools::build_perfect_hash(keys);
  EXPECT_EQ(a.hash_key, b.hash_key);
  EXPECT_EQ(a.key_in_slot, b.key_in_slot);
}

// Brotli's stream header: bit 0 set, then 3 bits holding window bits - 17.
bool has_22_bit_window(std::span<const uint8_t> stream) { return !stream.empty() && (stream[0] & 0x0F) == 0x0B; }

TEST(AssetGenerator, CompressesWithA22BitWindowAndRoundTrips) {
  // Sizes run from empty to three million bytes. The filler is a multiplicative hash of the index,
  // shifted, so the data is not one repeated byte.
  for (size_t size : {0u, 1u, 1000u, 3000000u}) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const auto stored = tools::brotli_compress(bytes);
    // A 22-bit window means the low four bits read 0x0B: bit 0 is set, the next three bits are 101
    // = 5, and 17 + 5 = 22.
    EXPECT_TRUE(has_22_bit_window(stored)) << size;
    const auto decoded = brotli_decode(stored);
    ASSERT_TRUE(decoded.has_value()) << size;
    EXPECT_EQ(*decoded, bytes) << size;
  }
  // Every stored body in the generated fixture table must also use this window.
  for (const AssetEntry& entry : context::fixture_asset_table().assets.entries) {
    EXPECT_TRUE(has_22_bit_window(entry.stored)) << entry.key;
  }
}

TEST(AssetGenerator, HashesScriptsAsSha256InBase64) {
  // The empty input pins the form: quoted, with the "sha256-" prefix and padded Base64.
  EXPECT_EQ(tools::sha256_source_hash({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  const auto script = read_fixture("/assets/app.js");
  EXPECT_EQ(tools::sha256_source_hash(script), kFixtureScriptHash);
}

// --- The real page ----------------------------------------------------------

TEST(RealAssetTable, HoldsTheIndexPageItsScriptAndStyleSheet) {
  // The page actually built into the program, rather than the fixtures.
  const EmbeddedAssetTable table = context::embedded_asset_table();
  const auto provider = make_asset_provider(table);
  const auto pairs = provider->asset_iter();
  ASSERT_FALSE(pairs.empty());
  std::vector<uint8_t> script;
  int scripts = 0, styles = 0;
  for (const auto& [key, stored] : pairs) {
    EXPECT_TRUE(key.starts_with("/")) << key;
    EXPECT_TRUE(has_22_bit_window(stored)) << key;
    EXPECT_NE(find_entry(table.assets, key), nullptr) << key;
    const auto decoded = provider->asset_get(key);
    ASSERT_TRUE(decoded.has_value()) << key;
    if (key.ends_with(".js")) {
      ++scripts;
      // Kept for the hash check below; the count check makes sure it is the only script.
      script = *decoded;
    }
    if (key.ends_with(".css")) ++styles;
    // Printed for whoever runs the test; nothing asserts on it.
    std::printf("  %-32s %9zu stored %9zu decoded\n", std::string(key).c_str(), stored.size(), decoded->size());
  }
  EXPECT_EQ(scripts, 1);
  EXPECT_EQ(styles, 1);
  const auto index = provider->asset_get("/index.html");
  ASSERT_TRUE(index.has_value());
  // The index page must decode to HTML text; its first 40 characters are shown on failure.
  EXPECT_TRUE(text_of(*index).starts_with("<!doctype html>")) << text_of(*index).substr(0, 40);

  const auto hashes = provider->asset_content_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ(hashes[0].kind, ContentHashKind::Script);
  // The index page's single hash must be the hash of its one script.
  EXPECT_EQ(hashes[0].text, tools::sha256_source_hash(script));
  EXPECT_EQ(hashes[0].text.size(), 53u);
}

}  // namespace
}  // namespace tovrik::platform
