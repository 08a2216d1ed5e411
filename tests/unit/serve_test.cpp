// Serving the custom scheme from the asset table: request paths, keys,
// fallbacks, content types, and hostile addresses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/asset_table.h"
#include "platform/serve.h"

namespace tovrik::context {
// The asset table built from the fixture files; expected bodies are read back from the same files
// on disk to compare.
platform::EmbeddedAssetTable fixture_asset_table();
}

namespace tovrik::platform {
namespace {

// TOVRIK_SOURCE_DIR comes from the build, so fixtures are found in the source tree whatever the
// working directory.
const std::filesystem::path kFixtureDir = std::filesystem::path(TOVRIK_SOURCE_DIR) / "tests/fixtures/assets";

// Reads a fixture byte for byte in binary mode; a file that cannot be opened is flagged with its
// name and yields an empty string, so the body comparison also reports.
std::string fixture(std::string_view relative) {
  std::ifstream in(kFixtureDir / std::filesystem::path(relative), std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies the body into a string so mismatches print as readable text.
std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string kOriginText(kOrigin);

struct ServeCase {
  std::string uri;
  std::string served_file;  // relative to the fixture folder
  std::string content_type;
};

// Paths that are not keys, such as "/tasks", get index.html. A missing ".svg" still gets the index
// body but the type from its own extension, while a missing ".js" has the index body sniffed as a
// page. "/docs" finds docs/index.html after docs.html misses. Every case answers 200.
TEST(Serve, AnswersFromTheTableWithFallbacksAndContentTypes) {
  const auto assets = make_asset_provider(context::fixture_asset_table());
  const std::vector<ServeCase> cases = {
      {kOriginText + "/", "index.html", "text/html"},
      {kOriginText, "index.html", "text/html"},
      {kOriginText + "/index.html", "index.html", "text/html"},
      // Page routes and other non-keys receive the index page.
      {kOriginText + "/tasks", "index.html", "text/html"},
      {kOriginText + "/tasks/", "index.html", "text/html"},
      {kOriginText + "/accounts/42/edit", "index.html", "text/html"},
      {kOriginText + "/assets/../index.html", "index.html", "text/html"},
      // A non-key ".svg" skips the signatures; a non-key ".js" is sniffed.
      {kOriginText + "/missing.svg", "index.html", "image/svg+xml"},
      {kOriginText + "/assets/missing.js", "index.html", "text/html"},
      {kOriginText + "/assets/app.js", "assets/app.js", "text/javascript"},
      {kOriginText + "/assets/style.css", "assets/style.css", "text/css"},
      {kOriginText + "/logo.svg", "logo.svg", "image/svg+xml"},
      {kOriginText + "/data.json", "data.json", "application/json"},
      // "<b" after white space is a page signature, whatever the extension.
      {kOriginText + "/notes.txt", "notes.txt", "text/html"},
      // path + ".html", then path + "/index.html".
      {kOriginText + "/docs/guide", "docs/guide.html", "text/html"},
      {kOriginText + "/docs", "docs/index.html", "text/html"},
      {kOriginText + "/docs/", "docs/index.html", "text/html"},
      // Query and fragment are cut; escapes decoded; "\" and "/" both split.
      {kOriginText + "/assets/app.js?v=2#top", "assets/app.js", "text/javascript"},
      {kOriginText + "/assets/app.js#x?y", "assets/app.js", "text/javascript"},
      {kOriginText + "/with%20space.txt", "with space.txt", "text/plain"},
      {kOriginText + "/caf%C3%A9.txt", "caf\xC3\xA9.txt", "text/plain"},
      {kOriginText + "/assets%5Capp.js", "assets/app.js", "text/javascript"},
      {kOriginText + "/assets\\app.js", "assets/app.js", "text/javascript"},
      {kOriginText + "/./assets//./app.js", "assets/app.js", "text/javascript"},
      {kOriginText + "/%2Fassets%2Fapp.js", "assets/app.js", "text/javascript"},
      // Addresses outside the origin are the root.
      {"https://example.com/assets/app.js", "index.html", "text/html"},
      {"tovrik://localhostx/assets/app.js", "index.html", "text/html"},
      {"", "index.html", "text/html"},
  };
  for (const ServeCase& c : cases) {
    const ServedResponse response = serve_request(*assets, c.uri);
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.content_type, c.content_type) << c.uri;
    EXPECT_EQ(text_of(response.body), fixture(c.served_file)) << c.uri;
  }
}

// The page is served both by its direct key and through the path plus ".html" fallback, and both
// times comes back with a replacement character after "caf".
TEST(Serve, PagesAreServedAsTextWithReplacementCharacters) {
  const auto assets = make_asset_provider(context::fixture_asset_table());
  for (std::string_view path : {"/broken.html", "/broken"}) {
    const ServedResponse response = serve_request(*assets, kOriginText + std::string(path));
    EXPECT_EQ(text_of(response.body), "<p>caf\xEF\xBF\xBD</p>\n") << path;
    EXPECT_EQ(response.content_type, "text/html");
  }
}

// Records what the shell asks the table for, and never finds anything.
class RecordingProvider final : public AssetProvider {
 public:
  void setup(App&) override {}
  std::optional<std::vector<uint8_t>> asset_get(std::string_view key) const override {
    asked.emplace_back(key);
    return std::nullopt;
  }
  std::vector<std::pair<std::string_view, std::span<const uint8_t>>> asset_iter() const override { return {}; }
  std::vector<ContentHash> asset_content_hashes(std::string_view) const override { return {}; }
  // mutable so the const asset_get can record each key it is asked for.
  mutable std::vector<std::string> asked;
};

// Candidates are the path as a key, then with ".html", then with "/index.html", then the root
// page; when all four miss the answer is 500 naming the request path without its leading slash.
// "/" becomes "index.html" before the suffixes are added, "//" leaves an empty path whose key is
// "/", and ".." segments are kept, not resolved.
TEST(Serve, TriesFourCandidateKeysThenAnswers500) {
  const struct {
    std::string uri;
    std::vector<std::string> asked;
    std::string message;
  } cases[] = {
      {kOriginText + "/tasks/", {"/tasks", "/tasks.html", "/tasks/index.html", "/index.html"}, "tasks"},
      {kOriginText + "/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}, "index.html"},
      {kOriginText + "//", {"/", "/.html", "/index.html", "/index.html"}, ""},
      {kOriginText + "/a/../b", {"/a/../b", "/a/../b.html", "/a/../b/index.html", "/index.html"}, "a/../b"},
  };
  for (const auto& c : cases) {
    RecordingProvider provider;
    const ServedResponse response = serve_request(provider, c.uri);
    EXPECT_EQ(provider.asked, c.asked) << c.uri;
    EXPECT_EQ(response.status, 500) << c.uri;
    EXPECT_EQ(text_of(response.body), "asset not found: " + c.message) << c.uri;
  }
}

// The leading slash and one trailing slash are dropped and an empty path becomes index.html;
// malformed escapes stay literal; decoded bytes that are not valid UTF-8 are replaced rather than
// passed on; and an escaped slash becomes a real one.
TEST(Serve, RequestPathDecodesEscapesIntoValidUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/a/b/", "a/b"},
      {"/a//", "a/"},
      {"/%41%42c", "ABc"},
      {"/%zz%4", "%zz%4"},
      {"/100%", "100%"},
      {"/%00", std::string("\0", 1)},
      {"/%E9t%E9", "\xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"/%C3%A9", "\xC3\xA9"},
      {"/%F0%9F%98", "\xEF\xBF\xBD"},                                    // cut 4-byte sequence: one U+FFFD
      {"/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},            // surrogate: one each
      {"/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                           // overlong "/"
      {"/\xE2\x82", "\xEF\xBF\xBD"},                                     // raw bytes too
      {"/%2F", "/"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(request_path(kOriginText + path), expected) << path;
  }
}

TEST(Serve, OwnAddressesAreTheOriginFollowedByASlash) {
  const std::pair<std::string_view, bool> cases[] = {
      {"tovrik://localhost/", true},
      {"tovrik://localhost/accounts?x=1#top", true},
      {"tovrik://localhost//evil.example/", true},  // a path on our host
      {"tovrik://localhost", false},
      {"tovrik://localhost.evil.example/", false},
      {"tovrik://localhost.example/", false},
      {"tovrik://localhosx/", false},  // the host's length, its last letter changed
      {"tovrik://localhos/", false},   // one letter short
      {"tovrik://Localhost/", false},  // the web view writes the host in lower case
      {"tovrik://localhost:8080/", false},
      {"tovrik://localhost:/", false},
      {"tovrik://localhost@evil.example/", false},
      {"tovrik://user@localhost/", false},
      {"tovrik://localhost\\evil.example/", false},
      {"tovrik://evil.example/", false},
      {"http://127.0.0.1:8080/x.html", false},
      {"https://localhost/", false},
      {"blob:tovrik://localhost/5c1e7f2a", false},
      {"data:text/html,<p>x", false},
      {"about:blank", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const auto& [uri, own] : cases) EXPECT_EQ(is_own_address(uri), own) << uri;
}

// The key gets one leading slash, backslashes act as slashes, empty and "." segments drop out, and
// ".." stays as written.
TEST(Serve, AssetKeyRootsAndSplitsThePath) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"index.html", "/index.html"}, {"", "/"},         {"/", "/"},       {"./.", "/"},
      {"a\\b/./c//d", "/a/b/c/d"},   {"../x", "/../x"}, {"a/../b", "/a/../b"}, {"\\\\server\\share", "/server/share"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(asset_key(path), key) << path;
}

// A view over the text's own bytes with no copy, valid only as long as that text.
std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Page signatures are tried first, after skipping space, tab, CR, LF and FF but not vertical tab;
// otherwise the text after the last dot picks the type, matched case-sensitively. With no dot the
// whole path is the extension, ".svg" skips the signatures, and an unknown or empty extension
// gives text/html.
TEST(Serve, ContentTypeFromSignatureThenExtension) {
  const struct {
    std::string_view path;
    std::string_view body;
    std::string_view type;
  } cases[] = {
      {"index.html", "<!doctype html><html>", "text/html"},
      {"x.js", " \t\r\n\f<HtMl>", "text/html"},
      {"x.js", "<a href=x>", "text/html"},
      {"x.js", "<!-- comment", "text/html"},
      {"x.js", "\v<html>", "text/javascript"},  // vertical tab is not white space here
      {"x.js", "(function(){})()", "text/javascript"},
      {"x.mjs", "export {}", "text/javascript"},
      {"x.css", ":root{}", "text/css"},
      {"x.less", "", "text/css"},
      {"x.sass", "", "text/css"},
      {"x.styl", "", "text/css"},
      {"x.csv", "a,b", "text/csv"},
      {"favicon.ico", "\0\0\1\0", "image/vnd.microsoft.icon"},
      {"x.json", "{}", "application/json"},
      {"x.jsonld", "{}", "application/ld+json"},
      {"x.mp4", "....", "video/mp4"},
      {"x.bin", "....", "application/octet-stream"},
      {"x.rtf", "{\\rtf1", "application/rtf"},
      {"x.txt", "hello", "text/plain"},
      {"x.svg", "<svg/>", "image/svg+xml"},
      {"x.svg", "<html>", "image/svg+xml"},  // no signature tried for ".svg"
      {"x.png", "\x89PNG", "text/html"},
      {"x.JS", "var a", "text/html"},
      {"tasks", "var a", "text/html"},
      {"css", "a{}", "text/css"},  // no dot: the whole path is the extension
      {"x.", "var a", "text/html"},
      {"", "", "text/html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type(c.path, bytes_of(c.body)), c.type) << c.path << " / " << c.body;
  }
}

// Valid UTF-8 exactly when the lossy conversion leaves the text unchanged.
bool valid_utf8(std::string_view s) { return utf8_lossy(s) == s; }

// Hostile and random addresses never crash, never ask for anything but a
// rooted, normalized, valid UTF-8 key, and always answer.
TEST(Serve, HostileAndRandomAddressesOnlyReachTheTable) {
  // Very long paths, runs of slashes or bare percent signs, encoded and backslash traversal,
  // escaped NUL bytes, invalid escaped bytes and a long query.
  std::vector<std::string> uris = {
      kOriginText + "/" + std::string(10000, 'a'),
      kOriginText + "/" + std::string(10000, '/'),
      kOriginText + "/" + std::string(3000, '%'),
      kOriginText + "/..%2F..%2F..%2Fetc%2Fpasswd",
      kOriginText + "/..\\..\\windows\\win.ini",
      kOriginText + "/%00/%00.html",
      kOriginText + "/%FF%FE%FD",
      kOriginText + "/?" + std::string(10000, '?'),
      kOriginText + "/#/../../",
  };
  // A fixed seed makes the 20000 random addresses the same on every run, so any failure can be
  // reproduced.
  std::mt19937 random(12345);
  const std::vector<std::string> pieces = {"/", "\\", ".", "..", "%", "%2F", "%5C", "%00", "%FF", "%C3", "%A9", "%E2%82",
                                           "?", "#", "a", "index.html", ".svg", ".js", "\xFF", "\xC3\xA9", " ", "%2"};
  for (int i = 0; i < 20000; ++i) {
    // One address in eight lacks the origin, exercising the root fallback.
    std::string uri = random() % 8 == 0 ? "" : kOriginText;
    const int length = static_cast<int>(random() % 24);
    for (int p = 0; p < length; ++p) {
      // One piece in six is a raw byte of any value, so control bytes and invalid UTF-8 appear
      // outside escapes too.
      if (random() % 6 == 0) {
        uri += static_cast<char>(random() % 256);
      } else {
        uri += pieces[random() % pieces.size()];
      }
    }
    uris.push_back(std::move(uri));
  }
  const auto assets = make_asset_provider(context::fixture_asset_table());
  const std::set<std::string_view> types = {"text/html", "text/css", "text/csv", "image/vnd.microsoft.icon",
                                            "text/javascript", "application/json", "application/ld+json", "video/mp4",
                                            "application/octet-stream", "application/rtf", "image/svg+xml",
                                            "text/plain"};
  for (const std::string& uri : uris) {
    RecordingProvider recorder;
    serve_request(recorder, uri);
    // Every address, hostile or random, leads to exactly four lookups, each a rooted key with no
    // backslash, no doubled slash except the bare root, no "/./" and only valid UTF-8.
    ASSERT_EQ(recorder.asked.size(), 4u) << uri;
    for (const std::string& key : recorder.asked) {
      ASSERT_TRUE(key.starts_with("/")) << uri;
      ASSERT_EQ(key.find('\\'), std::string::npos) << uri;
      ASSERT_TRUE(key == "/" || key.find("//") == std::string::npos) << uri;
      ASSERT_EQ(key.find("/./"), std::string::npos) << uri;
      ASSERT_TRUE(valid_utf8(key)) << uri;
    }
    // The fixture table answers 200 with one of the known types for every one of these addresses.
    const ServedResponse response = serve_request(*assets, uri);
    ASSERT_EQ(response.status, 200) << uri;
    ASSERT_TRUE(types.contains(response.content_type)) << uri;
  }
}

}  // namespace
}  // namespace tovrik::platform
