#pragma once
// Answers a request of the custom URL scheme from the asset provider.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"

namespace tovrik::platform {

// The scheme's own origin; the page is opened at its root.
inline constexpr std::string_view kSchemeName = "tovrik";
inline constexpr std::string_view kOrigin = "tovrik://localhost";

// Whether an address, as the web view writes it, belongs to the scheme's own
// origin: the origin followed by "/" (no port, no user, no other host). Only
// such documents are shown in the window and get the bridge.
bool is_own_address(std::string_view uri);

struct ServedResponse {
  int status = 200;
  std::string content_type;
  std::vector<uint8_t> body;
};

ServedResponse serve_request(const AssetProvider& assets, std::string_view uri);

// The pieces of serve_request, exposed for tests.

// The path of a request address: what follows the origin, cut before "?" or
// "#", one trailing "/" dropped, percent escapes decoded, then "index.html"
// when empty or else without its one leading "/". Always valid UTF-8.
std::string request_path(std::string_view uri);

// The asset key a path names: "/" + its components, split at "/" and "\",
// with empty and "." components dropped.
std::string asset_key(std::string_view path);

// The content type of a served body requested under `path`.
std::string_view content_type(std::string_view path, std::span<const uint8_t> body);

// "%XX" escapes decoded into bytes; a "%" without two hex digits stays.
std::string percent_decode(std::string_view text);

// The bytes as UTF-8, every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tovrik::platform
