#pragma once
#include <string>
#include <string_view>

namespace tovrik::platform::gtk {

// The message handler the page script posts to.
inline constexpr const char* kBridgeHandler = "tovrik";

// The page's side of the bridge, carrying this start's key.
std::string bridge_script(std::string_view key);

}  // namespace tovrik::platform::gtk
