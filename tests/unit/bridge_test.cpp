#include <gtest/gtest.h>

#include "platform/dispatch.h"

namespace {

using namespace tovrik::platform;
using nlohmann::json;

constexpr std::string_view kKey = "abcdefghij0123456789";

std::string message(const json& j) { return j.dump(); }

TEST(BridgeMessage, TakesCommandAndBodyWhenTheKeyMatches) {
  auto m = parse_bridge_message(message({{"cmd", "greet"}, {"key", kKey}, {"payload", {{"name", "A"}}}}), kKey);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->command, "greet");
  EXPECT_EQ(std::get<Json>(m->body), (json{{"name", "A"}}));

  auto bytes = parse_bridge_message(message({{"cmd", "x"}, {"key", kKey}, {"bytes", "AAEC/w=="}}), kKey);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->body), (Bytes{0, 1, 2, 255}));

  auto no_payload = parse_bridge_message(message({{"cmd", "x"}, {"key", kKey}}), kKey);
  ASSERT_TRUE(no_payload);
  EXPECT_TRUE(std::get<Json>(no_payload->body).is_null());
}

TEST(BridgeMessage, DropsAnythingMalformedOrWronglyKeyed) {
  std::string wrong_key(kKey);
  wrong_key.back() = 'X';
  for (const std::string& text : {
           std::string("not json"),
           std::string(""),
           std::string("\xff\xfe"),
           message(json::array({1, 2})),
           message({{"key", kKey}, {"payload", {}}}),
           message({{"cmd", "greet"}, {"payload", {}}}),
           message({{"cmd", 5}, {"key", kKey}}),
           message({{"cmd", "greet"}, {"key", 5}}),
           message({{"cmd", "greet"}, {"key", wrong_key}}),
           message({{"cmd", "greet"}, {"key", std::string(kKey) + "0"}}),
           message({{"cmd", "greet"}, {"key", ""}}),
           message({{"cmd", "greet"}, {"key", kKey}, {"bytes", 12}}),
       }) {
    EXPECT_FALSE(parse_bridge_message(text, kKey)) << text;
  }
}

TEST(BridgeMessage, AnswersAreJsonTheScriptCanDecode) {
  EXPECT_EQ(encode_answer("Hello"), R"({"ok":"Hello"})");
  EXPECT_EQ(encode_answer(nullptr), R"({"ok":null})");
  EXPECT_EQ(encode_error("Command x not found"), R"({"err":"Command x not found"})");
  // Text that is not UTF-8 still makes valid JSON.
  EXPECT_TRUE(json::accept(encode_error("bad \xff byte")));
}

TEST(BridgeMessage, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {R"("\ud800")", R"("\ufffd")"},
           {R"("a\udc00b")", R"("a\ufffdb")"},
           {R"("\ud83d\ude00")", R"("\ud83d\ude00")"},      // a pair stays
           {R"("\ud83d\u0041")", R"("\ufffd\u0041")"},      // high then no low
           {R"("\\ud800")", R"("\\ud800")"},               // an escaped backslash, then text
           {R"("\u00e9\n\"")", R"("\u00e9\n\"")"},
           {R"("\ud8")", R"("\ud8")"},                      // cut short: left for the reader to refuse
       }) {
    EXPECT_EQ(replace_lone_surrogates(c.in), c.out) << c.in;
  }
  auto m = parse_bridge_message(R"({"cmd":"greet","key":")" + std::string(kKey) + R"(","payload":{"name":"\ud800"}})", kKey);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<Json>(m->body)["name"], "\xEF\xBF\xBD");
}

TEST(BridgeMessage, AnswersKeepMemberOrder) {
  Json info;
  info["os"] = "linux";
  info["arch"] = "x86_64";
  info["version"] = "0.0.2";
  EXPECT_EQ(encode_answer(info), R"({"ok":{"os":"linux","arch":"x86_64","version":"0.0.2"}})");
}

TEST(BridgeMessage, KeyComparisonNeedsEveryByte) {
  EXPECT_TRUE(keys_equal("abc", "abc"));
  EXPECT_FALSE(keys_equal("abc", "abd"));
  EXPECT_FALSE(keys_equal("abc", "ab"));
  EXPECT_FALSE(keys_equal("", "a"));
}

}  // namespace
