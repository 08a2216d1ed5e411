#include <gtest/gtest.h>

#include <glib.h>

#include "platform/dispatch.h"

namespace {

using namespace tovrik::platform;
using nlohmann::json;

constexpr std::string_view kKey = "abcdefghij0123456789";

// A message as the bridge script writes it: the key, then the JSON envelope.
std::string keyed(std::string_view envelope) { return std::string(kKey) + std::string(envelope); }
std::string keyed_json(const json& envelope) { return std::string(kKey) + envelope.dump(); }

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string wide(size_t members) {
  std::string text = R"({"cmd":"greet","payload":{"name":"x")";
  for (size_t i = 0; i < members; ++i) text += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
  return text + "}}";
}

// The outcome of reading one message: dropped, rejected with a text, or a call.
std::string outcome(const std::string& text) {
  auto read = read_bridge_message(text, kKey);
  if (!read) return "dropped";
  if (!*read) return "rejected: " + read->error().text;
  return "call " + read->value().command;
}

TEST(BridgeMessage, TakesCommandAndBodyWhenTheKeyMatches) {
  auto m = read_bridge_message(keyed_json(json{{"cmd", "greet"}, {"payload", {{"name", "A"}}}}), kKey);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ(m->value().command, "greet");
  EXPECT_EQ(std::get<Arguments>(m->value().body), (json{{"name", "A"}}));

  auto bytes = read_bridge_message(keyed_json(json{{"cmd", "x"}, {"bytes", "AAEC/w=="}}), kKey);
  ASSERT_TRUE(bytes && *bytes);
  EXPECT_EQ(std::get<Bytes>(bytes->value().body), (Bytes{0, 1, 2, 255}));

  auto no_payload = read_bridge_message(keyed_json(json{{"cmd", "x"}}), kKey);
  ASSERT_TRUE(no_payload && *no_payload);
  EXPECT_TRUE(std::get<Arguments>(no_payload->value().body).is_null());
}

// Whatever does not begin with the key is dropped before anything else is
// read, however large, deep or broken it is.
TEST(BridgeMessage, DropsEverythingWithoutTheKeyAtTheStart) {
  const std::string greet = R"({"cmd":"greet","payload":{"name":"a"}})";
  std::vector<std::string> texts = {
      "",
      std::string(kKey).substr(0, 19),
      greet,
      // The key anywhere but at the start.
      R"({"cmd":"greet","key":")" + std::string(kKey) + R"(","payload":{}})",
      " " + std::string(kKey) + greet,
      "not json",
      "\xff\xfe",
      nested(1'000'000),
      wide(200'000),
      std::string(kKey).substr(1) + greet,
  };
  // The right length, wrong in any one position.
  for (size_t at = 0; at < kKey.size(); ++at) {
    std::string wrong = std::string(kKey) + greet;
    wrong[at] = wrong[at] == 'X' ? 'Y' : 'X';
    texts.push_back(wrong);
  }
  // The key's letters in another case.
  std::string upper(kKey);
  for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));
  texts.push_back(upper + greet);
  for (const std::string& text : texts) EXPECT_EQ(outcome(text), "dropped") << text.substr(0, 60);
}

// With the key, a call that cannot be read is rejected with a text that says
// why; nothing is dropped silently.
TEST(BridgeMessage, RejectsKeyedCallsThatCannotBeRead) {
  const std::string name = "rejected: the command name must be a string";
  const std::string deep = "rejected: the call is nested deeper than 128 levels";
  const std::string invalid = "rejected: the call is not valid JSON: ";
  struct Case {
    std::string text;
    std::string expected;  // the outcome, or the start of it
  };
  const std::string greet = R"({"cmd":"greet","payload":{"name":"a"}})";
  std::vector<Case> cases = {
      {keyed_json(json{{"cmd", 5}}), name},
      {keyed_json(json{{"cmd", nullptr}, {"payload", json::object()}}), name},
      {keyed_json(json{{"cmd", json::array({"greet"})}}), name},
      {keyed_json(json{{"cmd", {{"name", "greet"}}}}), name},
      {keyed_json(json{{"payload", json::object()}}), name},
      {keyed_json(json::array({"greet"})), name},
      {keyed(R"("greet")"), name},
      {keyed_json(json{{"cmd", "x"}, {"bytes", 12}}), "rejected: the call's bytes must be base64 text"},
      // Deep: 128 levels in all pass, one more is refused; so is a million.
      {keyed(R"({"cmd":"greet","payload":)" + nested(127) + "}"), "call greet"},
      {keyed(R"({"cmd":"greet","payload":)" + nested(128) + "}"), deep},
      {keyed(R"({"cmd":"greet","payload":)" + nested(1'000'000) + "}"), deep},
      {keyed(std::string(1'000'000, '[')), invalid},
      // Brackets inside text, escaped quotes included, are no nesting.
      {keyed_json(json{{"cmd", "greet"}, {"payload", {{"name", std::string(1'000, '[')}}}}), "call greet"},
      {keyed_json(json{{"cmd", "greet"}, {"payload", {{"name", "\"" + std::string(1'000, '{') + "\\"}}}}),
       "call greet"},
      // Wide is fine: a million members are read.
      {keyed(wide(1'000'000)), "call greet"},
      {std::string(kKey), invalid},
      {keyed("not json"), invalid},
      {keyed(greet + "x"), invalid},
  };
  // Cut short anywhere.
  for (size_t end = 1; end < greet.size(); end += 4) cases.push_back({keyed(greet.substr(0, end)), invalid});
  for (const Case& c : cases) {
    EXPECT_TRUE(outcome(c.text).starts_with(c.expected)) << c.text.substr(0, 80) << " -> " << outcome(c.text);
  }
  // The parser's own words follow, without its internal tag.
  EXPECT_EQ(outcome(keyed(R"({"cmd":)")),
            invalid + "parse error at line 1, column 8: syntax error while parsing value - unexpected end of input;"
                      " expected '[', '{', or a literal");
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
  auto m = read_bridge_message(keyed(R"({"cmd":"greet","payload":{"name":"\ud800"}})"), kKey);
  ASSERT_TRUE(m && *m);
  EXPECT_EQ(std::get<Arguments>(m->value().body)["name"], "\xEF\xBF\xBD");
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
