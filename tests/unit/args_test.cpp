// The named-argument reader: the one place where argument errors get their text.
#include "platform/args.h"

#include <gtest/gtest.h>

namespace tovrik::platform {
namespace {

// Every error text starts with this, naming the key and the command passed to the read below, so
// the table holds only the rest.
constexpr std::string_view kPrefix = "invalid args `url` for command `open_browser`: ";

struct Case {
  const char* what;
  // Either named Arguments or a raw Bytes payload.
  InvokeBody body;
  std::string expected;  // the text read, or the error after the prefix
  bool ok;
};

// Any payload that is not an object with the exact key "url" gives the missing-key error, and
// bytes get their own error even when empty. A present non-string value names its kind, with the
// value for scalars.
TEST(ReadTextArgument, ReadsStringsAndNamesEveryOtherShape) {
  const std::string missing = "command open_browser missing required key url";
  const std::string type = "invalid type: ";
  const std::string kind = ", expected a string";
  // The large unsigned and 1.0 cases are parsed from text, and their errors keep the full unsigned
  // value and the zero fraction.
  const Case cases[] = {
      {"string", Arguments{{"url", "https://example.com"}}, "https://example.com", true},
      {"empty string", Arguments{{"url", ""}}, "", true},
      {"other members ignored", Arguments{{"url", "x"}, {"name", 5}, {"nested", {{"a", {1, 2}}}}}, "x", true},
      {"unicode and NUL kept", Arguments{{"url", std::string("ü\0z", 4)}}, std::string("ü\0z", 4), true},
      {"empty object", Arguments::object(), missing, false},
      {"key differs in case", Arguments{{"URL", "x"}}, missing, false},
      {"no payload (null)", Arguments(nullptr), missing, false},
      {"array payload", Arguments::array({"url"}), missing, false},
      {"string payload", Arguments("url"), missing, false},
      {"number payload", Arguments(1), missing, false},
      {"bytes payload", Bytes{'{', '}'},
       "command open_browser expected a value for key url but the IPC call used a bytes payload", false},
      {"empty bytes payload", Bytes{},
       "command open_browser expected a value for key url but the IPC call used a bytes payload", false},
      {"null", Arguments{{"url", nullptr}}, type + "null" + kind, false},
      {"true", Arguments{{"url", true}}, type + "boolean `true`" + kind, false},
      {"false", Arguments{{"url", false}}, type + "boolean `false`" + kind, false},
      {"integer", Arguments{{"url", 5}}, type + "integer `5`" + kind, false},
      {"negative integer", Arguments{{"url", -12}}, type + "integer `-12`" + kind, false},
      {"large unsigned", Arguments::parse(R"({"url":18446744073709551615})"),
       type + "integer `18446744073709551615`" + kind, false},
      {"float", Arguments{{"url", 2.5}}, type + "floating point `2.5`" + kind, false},
      {"float with zero fraction", Arguments::parse(R"({"url":1.0})"), type + "floating point `1.0`" + kind, false},
      {"array", Arguments{{"url", {1, 2}}}, type + "sequence" + kind, false},
      {"empty array", Arguments{{"url", Json::array()}}, type + "sequence" + kind, false},
      {"object", Arguments{{"url", {{"href", "x"}}}}, type + "map" + kind, false},
  };
  for (const Case& c : cases) {
    // The last argument is the wording placed after "expected".
    auto read = read_text_argument("open_browser", "url", c.body, "a string");
    // Stops at the first wrong outcome, since reading the value of a failed read, or the error of
    // a good one, makes no sense.
    ASSERT_EQ(read.ok(), c.ok) << c.what;
    if (c.ok) {
      EXPECT_EQ(read.value(), c.expected) << c.what;
    } else {
      EXPECT_EQ(read.error().text, std::string(kPrefix) + c.expected) << c.what;
    }
  }
}

// The command, key and expected kind all come from the arguments, not from fixed text.
TEST(ReadTextArgument, NamesTheCommandKeyAndExpectedKindGiven) {
  auto read = read_text_argument("greet", "name", InvokeBody(Arguments{{"name", 5}}), "a borrowed string");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text,
            "invalid args `name` for command `greet`: invalid type: integer `5`, expected a borrowed string");
}

}  // namespace
}  // namespace tovrik::platform
