#pragma once
// This program's own values: its name, version and identifier, its window
// icon, and the construction that fills the shell's context record with
// them, its window list, its configuration and its page.
#include <cstdint>
#include <span>
#include <string_view>

#include "context/assets.h"
#include "platform/asset_table.h"
#include "platform/context.h"

namespace tovrik::context {

inline constexpr std::string_view kDisplayName = "Tovrik Desktop";
inline constexpr std::string_view kVersion = "0.0.2";
inline constexpr std::string_view kIdentifier = "com.tovrik.desktop";

// The 32 x 32 window icon, raw RGBA.
std::span<const uint8_t> default_window_icon_pixels();

// Returns a complete context or stops the process.
platform::Context build_context(platform::EmbeddedAssetTable assets);

// The body of the context thread.
platform::Context context_thread_entry(platform::EmbeddedAssetTable assets);

}  // namespace tovrik::context
