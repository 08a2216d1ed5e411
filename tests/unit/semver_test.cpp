/*
 * Tests parse_semantic_version on accepted texts, comparing every parsed field, and on rejected
 * ones, checking that a given piece appears in the error text.
 */
#include <gtest/gtest.h>

#include "platform/context.h"

namespace {

using namespace tovrik::platform;

struct VersionCase {
  const char* text;
  std::optional<SemanticVersion> parsed;
  // Searched as a substring, so the empty string used by accepted cases would match any error.
  const char* error_part;  // a piece of the error text when it fails
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class Versions : public testing::TestWithParam<VersionCase> {};

TEST_P(Versions, ParseBySemanticVersioning) {
  auto result = parse_semantic_version(GetParam().text);
  if (GetParam().parsed) {
    // The error text is printed when a text expected to parse is rejected.
    ASSERT_TRUE(result) << result.error().text;
    EXPECT_EQ(result.value(), *GetParam().parsed);
  } else {
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().text.find(GetParam().error_part), std::string::npos) << result.error().text;
  }
}

// Numbers span the full 64-bit range and one past it is rejected naming the major part. Errors
// quote the first character that does not belong, say end of input when a part is cut short, and
// report an empty identifier for a trailing hyphen or two dots in a row.
INSTANTIATE_TEST_SUITE_P(
    Texts, Versions,
    testing::Values(VersionCase{"0.0.2", SemanticVersion{0, 0, 2, "", ""}, ""},
                    VersionCase{"1.2.3-beta.1+build.7", SemanticVersion{1, 2, 3, "beta.1", "build.7"}, ""},
                    VersionCase{"1.2.3+sha.5", SemanticVersion{1, 2, 3, "", "sha.5"}, ""},
                    VersionCase{"18446744073709551615.0.0", SemanticVersion{UINT64_MAX, 0, 0, "", ""}, ""},
                    VersionCase{"0.0.x", std::nullopt, "'x'"},
                    VersionCase{"0,0.2", std::nullopt, "','"},
                    VersionCase{"0.0.2 ", std::nullopt, "' '"},
                    VersionCase{"1.2.3-be_ta", std::nullopt, "'_'"},
                    VersionCase{"0.0", std::nullopt, "end of input"},
                    VersionCase{"01.0.0", std::nullopt, "leading zero"},
                    VersionCase{"1.2.3-", std::nullopt, "empty"},
                    VersionCase{"18446744073709551616.0.0", std::nullopt, "major"},
                    // Numeric pre-release identifiers have no leading zero;
                    // alphanumeric ones and build metadata may.
                    VersionCase{"1.0.0-0", SemanticVersion{1, 0, 0, "0", ""}, ""},
                    VersionCase{"1.0.0-alpha.0.10", SemanticVersion{1, 0, 0, "alpha.0.10", ""}, ""},
                    VersionCase{"1.0.0-01a.0a.-01", SemanticVersion{1, 0, 0, "01a.0a.-01", ""}, ""},
                    VersionCase{"1.0.0+001.01", SemanticVersion{1, 0, 0, "", "001.01"}, ""},
                    VersionCase{"1.0.0-01", std::nullopt, "leading zero"},
                    VersionCase{"1.0.0-alpha.01", std::nullopt, "leading zero"},
                    VersionCase{"1.0.0-00.alpha", std::nullopt, "leading zero"},
                    VersionCase{"1.0.0-alpha.007+build", std::nullopt, "leading zero"},
                    VersionCase{"1.0.0-alpha..1", std::nullopt, "empty"}));

}  // namespace
