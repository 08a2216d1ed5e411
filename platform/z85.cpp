/*
 * Turns bytes into Z85 text, five characters for every four input bytes, and draws a fresh 16-byte
 * key from the operating system's random source as 20 such characters.
 */
#include "platform/z85.h"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "platform/fatal.h"

namespace tovrik::platform {
namespace {
constexpr char kAlphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

std::optional<std::string> z85_encode(std::span<const uint8_t> bytes) {
  // Partial groups are refused rather than padded, so a 5-byte input gives nullopt.
  if (bytes.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    uint32_t value = (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
                     (uint32_t{bytes[i + 2]} << 8) | uint32_t{bytes[i + 3]};
    char chunk[5];
    // Filled from the end, so the first character is the most significant base-85 digit: a group
    // whose value is 85 gives kAlphabet[0] four times, with kAlphabet[1] in the fourth place.
    for (int k = 4; k >= 0; --k) {
      chunk[k] = kAlphabet[value % 85];
      value /= 85;
    }
    out.append(chunk, 5);
  }
  return out;
}

std::string random_z85_key() {
  std::array<uint8_t, 16> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      // A signal can interrupt the draw; it is simply retried.
      if (errno == EINTR) continue;
      fatal_stop("failed to draw the bridge key from the operating system");
    }
    // Short reads are possible, so the next draw continues where this one stopped.
    filled += static_cast<size_t>(n);
  }
  // 16 is a multiple of 4, so the encoding always has a value here.
  return *z85_encode(bytes);
}

}  // namespace tovrik::platform
