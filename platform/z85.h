#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tovrik::platform {

// ZeroMQ's Z85 text form; the input length must be a multiple of 4.
std::optional<std::string> z85_encode(std::span<const uint8_t> bytes);

// 16 bytes from the operating system as 20 Z85 characters.
std::string random_z85_key();

}  // namespace tovrik::platform
