/*
 * Parses text of the form major.minor.patch, optionally followed by "-pre-release" and "+build
 * metadata", into a SemanticVersion, or returns an Error whose text names the offending character
 * or the end of input. One cursor `at` walks the whole text; each stage leaves it where the next
 * stage begins, and anything left over after build metadata is reported as an unexpected
 * character.
 */
#include <string>

#include "platform/context.h"

namespace tovrik::platform {
namespace {

// When `at` is past the end this reports the end of input instead of reading a character.
std::string describe(std::string_view text, size_t at) {
  if (at >= text.size()) return "unexpected end of input";
  return std::string("unexpected character '") + text[at] + "'";
}

// ASCII letters, digits and hyphen only; any other byte, including '_', ends the parse with an
// error.
bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion v;
  size_t at = 0;
  const char* names[] = {"major", "minor", "patch"};
  uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  // Each part after the first must follow a dot, so "1.2" fails on the missing patch part at the
  // end of input.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != '.') {
        return Error{describe(text, at) + " after " + names[i - 1] + " version number, expected '.'"};
      }
      ++at;
    }
    size_t start = at;
    uint64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      uint64_t digit = static_cast<uint64_t>(text[at] - '0');
      // Rejects a digit that would overflow: with value 1844674407370955161, digit 5 still fits
      // and gives UINT64_MAX, digit 6 fails.
      if (value > (UINT64_MAX - digit) / 10) {
        return Error{std::string("value of ") + names[i] + " version number exceeds u64::MAX"};
      }
      value = value * 10 + digit;
      ++at;
    }
    // No digits at all, as in "1..2", reports the character found where the number should start.
    if (at == start) {
      return Error{describe(text, at) + " while parsing " + names[i] + " version number"};
    }
    // A single "0" is allowed; "01" is rejected.
    if (at - start > 1 && text[start] == '0') {
      return Error{std::string("invalid leading zero in ") + names[i] + " version number"};
    }
    *parts[i] = value;
  }
  // Dot-separated, non-empty identifiers of [0-9A-Za-z-]. In the pre-release
  // part an identifier of digits only is a number and has no leading zero.
  auto identifiers = [&](std::string& out, const char* what, bool numbers) -> std::optional<Error> {
    const size_t start = at;
    size_t segment = at;
    auto end_segment = [&]() -> std::optional<Error> {
      const std::string_view part = text.substr(segment, at - segment);
      // Catches a trailing dot, two dots in a row and a lone "-" or "+" with nothing after it.
      if (part.empty()) return Error{std::string("empty identifier segment in ") + what};
      // Only an all-digit segment is a number: "01" is rejected in pre-release, "0a" is not, and
      // build metadata allows both.
      if (numbers && part.size() > 1 && part[0] == '0' &&
          part.find_first_not_of("0123456789") == std::string_view::npos) {
        return Error{std::string("invalid leading zero in ") + what};
      }
      return std::nullopt;
    };
    // Stopping at '+' hands pre-release over to build metadata; a second '+' inside build metadata
    // stops here too and is reported by the trailing check.
    while (at < text.size() && text[at] != '+') {
      const char c = text[at];
      if (c == '.') {
        if (auto e = end_segment()) return e;
        segment = at + 1;
      } else if (!is_identifier_char(c)) {
        return Error{describe(text, at) + " while parsing " + what};
      }
      ++at;
    }
    if (auto e = end_segment()) return e;
    // Stores every segment with its dots, but without the leading '-' or '+'.
    out.assign(text.substr(start, at - start));
    return std::nullopt;
  };
  if (at < text.size() && text[at] == '-') {
    ++at;
    if (auto e = identifiers(v.pre_release, "pre-release identifier", true)) return *e;
  }
  if (at < text.size() && text[at] == '+') {
    ++at;
    if (auto e = identifiers(v.build_metadata, "build metadata", false)) return *e;
  }
  if (at < text.size()) {
    return Error{describe(text, at) + " after patch version number"};
  }
  return v;
}

}  // namespace tovrik::platform
