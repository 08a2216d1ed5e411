// The page as the real web view receives it from the embedded table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "context/assets.h"
#include "tests/e2e/harness.h"

namespace {

using namespace e2e;

// Builds a new provider over the embedded table and returns the size of what asset_get gives for
// the key. It returns 0 when asset_get gives nothing, so a missing asset and an empty one look the
// same.
size_t decoded_size(std::string_view key) {
  const auto provider = tovrik::platform::make_asset_provider(tovrik::context::embedded_asset_table());
  const auto bytes = provider->asset_get(key);
  return bytes ? bytes->size() : 0;
}

TEST(Assets, ServesThePageItsScriptAndStyleSheetAndTheIndexForEveryOtherPath) {
  Program program({.probe_script = "assets.js"});
  auto report = program.report_named("assets", 30s);
  ASSERT_TRUE(report) << program.standard_error();
  EXPECT_EQ((*report)["origin"], "tovrik://localhost");
  EXPECT_EQ((*report)["title"], "Tovrik Desktop");
  EXPECT_GT((*report)["styleRules"], 0);  // the style sheet was accepted as CSS
  const std::string script = (*report)["script"];
  const std::string style = (*report)["style"];

  // Every path other than the script and the style sheet is expected at this length, so a zero
  // here would make those checks meaningless.
  const size_t index_size = decoded_size("/index.html");
  ASSERT_GT(index_size, 0u);
  struct Expected {
    std::string type;
    size_t length;
  };
  // Keys are paths exactly as the probe reports them. The script with a query string keeps the
  // script's type and length, while unknown paths, including ones under /assets or with an image
  // extension, get the index's.
  const std::map<std::string, Expected> expected = {
      {"/", {"text/html", index_size}},
      {"/index.html", {"text/html", index_size}},
      {"/tasks", {"text/html", index_size}},
      {"/tasks/", {"text/html", index_size}},
      {"/accounts/42/edit", {"text/html", index_size}},
      {"/missing.svg", {"image/svg+xml", index_size}},
      {"/assets/missing.js", {"text/html", index_size}},
      {script, {"text/javascript", decoded_size(script)}},
      {style, {"text/css", decoded_size(style)}},
      {script + "?v=1", {"text/javascript", decoded_size(script)}},
      {"/..%2F..%2Fetc%2Fpasswd", {"text/html", index_size}},
      {"/%00", {"text/html", index_size}},
      {"/aaaaaaaaaaaaaaaaaaaa...", {"text/html", index_size}},
  };
  // The equal sizes, together with the contains check on each result, turn any unexpected path
  // into a failure.
  ASSERT_EQ((*report)["results"].size(), expected.size());
  for (const Json& result : (*report)["results"]) {
    const std::string path = result["path"];
    ASSERT_TRUE(expected.contains(path)) << path;
    EXPECT_EQ(result["status"], 200) << path;
    EXPECT_EQ(result["type"], expected.at(path).type) << path;
    EXPECT_EQ(result["length"], expected.at(path).length) << path;
    EXPECT_TRUE(result["policy"].is_null()) << path;  // no security policy is configured
    // Only responses that are neither script nor style sheet must begin with the doctype.
    if (expected.at(path).type != "text/javascript" && expected.at(path).type != "text/css") {
      EXPECT_EQ(result["head"], "<!doctype html>") << path;
    }
  }

  // The table's one content hash is the digest of the script as served.
  const auto provider = tovrik::platform::make_asset_provider(tovrik::context::embedded_asset_table());
  // Content hashes are asked for under the index page's key. There must be exactly one, and its
  // text must equal the hash the page reported for its script.
  const auto hashes = provider->asset_content_hashes("/index.html");
  ASSERT_EQ(hashes.size(), 1u);
  EXPECT_EQ((*report)["scriptHash"], std::string(hashes[0].text));
}

}  // namespace
