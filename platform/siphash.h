#pragma once
// SipHash with 128-bit output. The asset table's perfect-hash lookup uses the
// 1-3 variant (one compression round, three finalization rounds); the round
// counts are parameters so the 2-4 variant can be checked as well.
#include <cstdint>
#include <span>
#include <string_view>

namespace tovrik::platform {

struct Hash128 {
  uint64_t low;   // the first output word
  uint64_t high;  // the second output word
};

template <int CompressionRounds, int FinalizationRounds>
Hash128 siphash128(uint64_t k0, uint64_t k1, std::span<const uint8_t> message);

inline Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view message) {
  return siphash128<1, 3>(
      k0, k1, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(message.data()), message.size()));
}

}  // namespace tovrik::platform
