/*
 * Answers requests of the custom scheme from the asset provider. request_path turns the address
 * into a decoded, valid UTF-8 path; serve_request then tries four asset keys in turn, rewrites the
 * body of an ".html" key as valid UTF-8, and picks a content type by sniffing the body first and
 * the path's extension second. When no key is found the answer is a 500 with plain text naming the
 * path.
 */
#include "platform/serve.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace tovrik::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes the sequence at the start of `s` spans: a whole character
// when `valid`, else the maximal ill-formed prefix that one U+FFFD replaces.
int utf8_sequence(std::string_view s, bool& valid) {
  // Reads byte 0 unchecked, so `s` must not be empty; utf8_lossy calls it only with bytes left.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  valid = true;
  if (lead < 0x80) return 1;
  int length;
  // Narrowing the second byte for E0, ED, F0 and F4 rejects overlong forms, surrogates and code
  // points beyond U+10FFFF, as the UTF-8 standard requires.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    valid = false;
    return 1;
  }
  for (int i = 1; i < length; ++i) {
    // A truncated sequence at the end, such as E2 82, returns the 2 bytes seen, and they become
    // one replacement.
    if (static_cast<size_t>(i) >= s.size()) {
      valid = false;
      return i;
    }
    const unsigned char b = byte(static_cast<size_t>(i));
    const unsigned char lo = i == 1 ? low : 0x80;
    const unsigned char hi = i == 1 ? high : 0xBF;
    // A wrong continuation byte is not consumed: for E2 41 this returns 1, so only E2 is replaced
    // and 'A' is read as the next sequence.
    if (b < lo || b > hi) {
      valid = false;
      return i;
    }
  }
  return length;
}

// Skips leading HTML whitespace, then compares each signature as a case-insensitive prefix, so "
// <html>" and "<br>" both match; a body that is empty or only whitespace is never HTML.
bool looks_like_html(std::span<const uint8_t> body) {
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  const size_t start = text.find_first_not_of("\t\n\f\r ");
  if (start == std::string_view::npos) return false;
  text.remove_prefix(start);
  static constexpr std::array<std::string_view, 17> kSignatures = {
      "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
      "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",  "<BR", "<P",  "<!--"};
  for (std::string_view signature : kSignatures) {
    // A NUL in the text stops the comparison as a mismatch, as it should.
    if (text.size() >= signature.size() &&
        g_ascii_strncasecmp(text.data(), signature.data(), signature.size()) == 0) {
      return true;
    }
  }
  return false;
}

// Compares the text after the last dot case-sensitively, or the whole path when there is no dot,
// so "a.PNG" and "about" both fall back to text/html.
std::string_view type_by_extension(std::string_view path) {
  const size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes = {{
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"bin", "application/octet-stream"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"", "text/html"},
  }};
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return "text/html";
}

}  // namespace

// Decoded bytes may be '/', NUL or invalid UTF-8; "%4" at the end and "%zz" are copied unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && g_ascii_isxdigit(text[i + 1]) && g_ascii_isxdigit(text[i + 2])) {
      out += static_cast<char>(g_ascii_xdigit_value(text[i + 1]) * 16 + g_ascii_xdigit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Every step removes at least one byte, so the loop ends, and each ill-formed run adds exactly one
// replacement.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool valid;
    const int length = utf8_sequence(bytes, valid);
    if (valid) {
      out.append(bytes.substr(0, static_cast<size_t>(length)));
    } else {
      out.append(kReplacement);
    }
    bytes.remove_prefix(static_cast<size_t>(length));
  }
  return out;
}

bool is_own_address(std::string_view uri) {
  return uri.starts_with(kOrigin) && uri.substr(kOrigin.size()).starts_with('/');
}

std::string request_path(std::string_view uri) {
  std::string_view path = "/";
  if (uri.starts_with(kOrigin)) {
    const std::string_view rest = uri.substr(kOrigin.size());
    // "tovrik://localhostx/" is another origin, not a path under ours.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') path = rest;
  }
  // Cutting happens before decoding, so an escaped "%3F" stays in the path as a literal '?'.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = utf8_lossy(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// Example: "docs\\a//./b" gives "/docs/a/b", and an empty path gives "/"; running to start == size
// lets the last component be appended.
std::string asset_key(std::string_view path) {
  std::string key;
  key.reserve(path.size() + 1);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view component = path.substr(start, end - start);
    if (!component.empty() && component != ".") {
      key += '/';
      key += component;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

// A sniffed HTML body wins over the extension, except for ".svg"; `path` is the request path, not
// the asset key, so "about" served from about.html has no extension in the table and gets
// text/html.
std::string_view content_type(std::string_view path, std::span<const uint8_t> body) {
  if (!path.ends_with(".svg") && looks_like_html(body)) return "text/html";
  return type_by_extension(path);
}

ServedResponse serve_request(const AssetProvider& assets, std::string_view uri) {
  const std::string path = request_path(uri);
  // Tried in order: the path itself, then with ".html", then as a directory index, and finally the
  // root page.
  const std::string candidates[] = {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
                                    asset_key("index.html")};
  for (const std::string& key : candidates) {
    std::optional<std::vector<uint8_t>> body = assets.asset_get(key);
    if (!body) continue;
    // The key that was found decides the rewrite, so a page served for "about" is rewritten
    // because its key ends in ".html".
    if (key.ends_with(".html")) {
      // Pages are served as text: whatever is not UTF-8 becomes U+FFFD.
      const std::string text =
          utf8_lossy(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
      // Copies back only when the lossy text differs, leaving valid pages untouched.
      if (text.size() != body->size() || !std::equal(text.begin(), text.end(), body->begin())) {
        body->assign(text.begin(), text.end());
      }
    }
    return {200, std::string(content_type(path, *body)), std::move(*body)};
  }
  // A missing asset, including a missing root page, is answered with status 500, not 404.
  const std::string text = "asset not found: " + path;
  return {500, "text/plain", std::vector<uint8_t>(text.begin(), text.end())};
}

}  // namespace tovrik::platform
