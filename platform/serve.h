#pragma once
// Answers a request of the custom URL scheme from the asset provider.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets.h"

namespace tovrik::platform {

// The scheme's own origin; the page is opened at its root.
inline constexpr std::string_view kSchemeName = "tovrik";
inline constexpr std::string_view kOrigin = "tovrik://localhost";

struct ServedResponse {
  int status = 200;
  std::string content_type;
  std::vector<uint8_t> body;
};

ServedResponse serve_request(const AssetProvider& assets, std::string_view uri);

}  // namespace tovrik::platform
