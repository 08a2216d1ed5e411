/*
 * Computes SipHash with 128-bit output: the key is mixed into four state words, the message is
 * absorbed eight bytes at a time, a last word carries the length and the tail, and two rounds of
 * finalization each yield one output word. Only the 1-3 and 2-4 round counts are instantiated
 * here, so other counts will not link.
 */
#include "platform/siphash.h"

#include <bit>
#include <cstring>

namespace tovrik::platform {
namespace {

struct State {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  template <int Rounds>
  void rounds() {
    for (int i = 0; i < Rounds; ++i) round();
  }
};

// The memcpy avoids unaligned reads, and the swap makes the word little-endian on any host.
uint64_t load_le64(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Packs the 0 to 7 leftover bytes with the first byte lowest; zero bytes give 0.
uint64_t load_tail(const uint8_t* p, size_t n) {
  uint64_t word = 0;
  for (size_t i = 0; i < n; ++i) word |= uint64_t{p[i]} << (8 * i);
  return word;
}

}  // namespace

template <int C, int D>
Hash128 siphash128(uint64_t k0, uint64_t k1, std::span<const uint8_t> message) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // marks the 128-bit output variant

  const uint8_t* p = message.data();
  const size_t full = message.size() / 8 * 8;
  for (size_t i = 0; i < full; i += 8) {
    const uint64_t m = load_le64(p + i);
    s.v3 ^= m;
    s.rounds<C>();
    s.v0 ^= m;
  }
  // Only the low byte of the length survives the shift: an 11-byte message gives 11 << 56 together
  // with its 3 tail bytes, and a 267-byte message puts 11 in that byte too.
  const uint64_t last = (uint64_t{message.size()} << 56) | load_tail(p + full, message.size() - full);
  s.v3 ^= last;
  s.rounds<C>();
  s.v0 ^= last;

  s.v2 ^= 0xee;
  s.rounds<D>();
  // The low word comes after D rounds; the high word needs a further marker and D more rounds.
  const uint64_t first = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  s.v1 ^= 0xdd;
  s.rounds<D>();
  const uint64_t second = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
  return {first, second};
}

template Hash128 siphash128<1, 3>(uint64_t, uint64_t, std::span<const uint8_t>);
template Hash128 siphash128<2, 4>(uint64_t, uint64_t, std::span<const uint8_t>);

}  // namespace tovrik::platform
