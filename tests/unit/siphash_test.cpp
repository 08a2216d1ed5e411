/*
 * Checks the 128-bit SipHash template against fixed reference vectors, and checks its text helper.
 * expect_vectors builds each message with message() and hashes it under the fixed key kK0/kK1 with
 * the chosen round counts. It then compares both 64-bit halves of the Hash128 result. The 1-3
 * table covers every length from 0 to 63, and the 2-4 table covers chosen lengths. The last test
 * ties siphash13_128 on a string to siphash128<1, 3> on the same bytes.
 */
#include "platform/siphash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace tovrik::platform {
namespace {

// One table row: a message length and the expected 128-bit output, split into the two halves that
// Hash128 exposes.
struct Vector {
  size_t length;  // message 00 01 02 ... of this many bytes
  uint64_t low;   // output bytes 0-7, little-endian
  uint64_t high;  // output bytes 8-15, little-endian
};

// 128-bit output, key 00 01 ... 0f, messages 00, 00 01, ... (the reference
// test layout), checked against an independent implementation.
constexpr Vector kSip13[] = {
    {0, 0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL},
    {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},
    {2, 0x9b836905097f7875ULL, 0x95ea6a8c54c95b85ULL},
    {3, 0x9ff7dc1efaccc56bULL, 0x43d7eb1277182348ULL},
    {4, 0x5a282bac714e780cULL, 0x252cbf8fe7928e9fULL},
    {5, 0x0c625b3489db28f3ULL, 0x3e849526a4295279ULL},
    {6, 0x10e743f7293dd0dcULL, 0xf8a68539e8b05109ULL},
    {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
    {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
    {9, 0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL},
    {10, 0x898e495d1d54aa4fULL, 0xb42fb287c3a40ebaULL},
    {11, 0xdb914455f39a3b72ULL, 0x4e0c6efc3d63d6b1ULL},
    {12, 0xa819489e85923fe5ULL, 0x658cea9f739506dcULL},
    {13, 0x1d80eac9c758f8b2ULL, 0x4478656d5903d653ULL},
    {14, 0x7222c9db6862e787ULL, 0x78e3645f66cab026ULL},
    {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},
    {16, 0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL},
    {17, 0x8d66bb3ff9264123ULL, 0xecf7bdfee8125197ULL},
    {18, 0x4d708fb73df042efULL, 0x2b09b7169f443c02ULL},
    {19, 0x61f10ac23862f7abULL, 0xe9bc26554d4b31b2ULL},
    {20, 0x0bcf90bb112f2c3cULL, 0xb7e9912e9bca35e3ULL},
    {21, 0x922aa0220f687a2aULL, 0xefe0ec0fd24951f4ULL},
    {22, 0x3ed41d2330d1a8c9ULL, 0x7937f8576945e642ULL},
    {23, 0xb9ea5c40847b121dULL, 0x59c5e69b5a77d89fULL},
    {24, 0xca92fdbc37f84b9eULL, 0x4ad0841a06d209ceULL},
    {25, 0xafb4735d961a0339ULL, 0xd2b173f9184d275aULL},
    {26, 0x4e7ed609120a4d7fULL, 0x64adcfe138756fd0ULL},
    {27, 0x38cedcfb40e21ee6ULL, 0x93dd2749d24c9f96ULL},
    {28, 0x8cdd0f7bb3a23b4cULL, 0x1494b289c1955efaULL},
    {29, 0xddec6f06cad46fe0ULL, 0x866f89d85a8a0654ULL},
    {30, 0x80659c13344ca85cULL, 0x0607729049f28aa8ULL},
    {31, 0x8b853c5b1c96ea42ULL, 0x1090a7df50e5c317ULL},
    {32, 0xb25778e6de446c40ULL, 0xd317740cf3603194ULL},
    {33, 0xf4fc2013ae7bf5c5ULL, 0x6bc6561de768e8b4ULL},
    {34, 0xe76b675b7a73bf04ULL, 0xf9bff47d0105dec3ULL},
    {35, 0xea07193fc0c96351ULL, 0x4f7b72305ced4410ULL},
    {36, 0xda8e7102f010a137ULL, 0x40f153e49e3f4bd2ULL},
    {37, 0xdad3ed1a387e87b9ULL, 0x10ac23ff753ec308ULL},
    {38, 0x4cdac55e0004507cULL, 0x9331725c0e44c95aULL},
    {39, 0x46c6db833724b881ULL, 0x6cb4bd2ad80c9dcaULL},
    {40, 0x13b4b93e54205750ULL, 0x38f9eed9fa3c0bd5ULL},
    {41, 0xe41124e74d595f94ULL, 0xf3d8564487be35d3ULL},
    {42, 0xb27717373e3b9237ULL, 0x02f6627e9dbf7011ULL},
    {43, 0x46966457c8e7d43aULL, 0x56de624d6c0aeb11ULL},
    {44, 0x514faf446c3991cdULL, 0x0a3f80d99d8d5785ULL},
    {45, 0x8f867b728e1528feULL, 0x58a264daacc90339ULL},
    {46, 0xf0e58c28b810cc40ULL, 0xc8eb0e8ab6c03abcULL},
    {47, 0x3c9a6940f590146fULL, 0x3727c9ec204497d4ULL},
    {48, 0xa6841a5eb7f105d5ULL, 0x0803edb28335c403ULL},
    {49, 0x68b42bd7cf731549ULL, 0x6f8d1c0e88a57c2bULL},
    {50, 0x3f40ab45fe9cd63eULL, 0x6676a29b95add22fULL},
    {51, 0x7cb5201bef39e88bULL, 0x6a2bc2a8b67eba83ULL},
    {52, 0xfe3122b46a180914ULL, 0xcab41ccf6281e1deULL},
    {53, 0xcf72b64ac2ccf32bULL, 0x9b06f3f3d2b81f15ULL},
    {54, 0x5c02d682283ab9b9ULL, 0x7b53f713fa568cdbULL},
    {55, 0x6d20fb9436ca7cd9ULL, 0x2233c350361fbdb8ULL},
    {56, 0x1ae40ba4192eec94ULL, 0x8493c4306b0d94f3ULL},
    {57, 0x5b049a203f60414bULL, 0x10fedfa341a340e1ULL},
    {58, 0x94f01c9f30cbfb23ULL, 0x6965421bab550789ULL},
    {59, 0x2b8a919056b6d9e7ULL, 0x0e30c8125c2f2f23ULL},
    {60, 0x7b84f3e7f73ce8adULL, 0x61ce0db0544bfa36ULL},
    {61, 0x8a1c57eef2c51006ULL, 0xc7f1bd38e5bf0cc8ULL},
    {62, 0x155ddbfb005d1d27ULL, 0x1802b47ca9ce9d5dULL},
    {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},
};

// Only lengths 0, 1, 7, 8, 9, 15, 16 and 63: these sit on either side of 8 and 16, where a message
// fills whole 8-byte words or leaves a tail.
constexpr Vector kSip24[] = {
    {0, 0xe6a825ba047f81a3ULL, 0x930255c71472f66dULL},
    {1, 0x44af996bd8c187daULL, 0x45fc229b11597634ULL},
    {7, 0x53c1dbd8beebf1a1ULL, 0x3982f01fa64ab8c0ULL},
    {8, 0x61f55862baa9623bULL, 0xb49714f364e2830fULL},
    {9, 0xabbad90a06994426ULL, 0xed716dbb028b7fc4ULL},
    {15, 0x11a8b03399e99354ULL, 0xd9c3cf970fec087eULL},
    {16, 0xbb54b067caa4e26eULL, 0x77052385bf1533fdULL},
    {63, 0x4a83502f77d15051ULL, 0x7cbd3f979a063e50ULL},
};

// Byte i of the message is i, so a length of 3 gives 00 01 02. Lengths up to 63 fit in uint8_t
// without wrapping, and length 0 gives an empty message.
std::vector<uint8_t> message(size_t length) {
  std::vector<uint8_t> m(length);
  for (size_t i = 0; i < length; ++i) m[i] = static_cast<uint8_t>(i);
  return m;
}

// The key as two little-endian words: kK0's lowest byte is 0x00 and its highest is 0x07, and kK1
// holds 0x08 to 0x0f, which together give the key 00 01 ... 0f.
constexpr uint64_t kK0 = 0x0706050403020100ULL;
constexpr uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

// N is deduced from the array reference, so tables of any size share this loop without a separate
// count.
template <int CompressionRounds, int FinalizationRounds, size_t N>
void expect_vectors(const Vector (&vectors)[N]) {
  for (const Vector& v : vectors) {
    const auto m = message(v.length);
    // Both tables use the same key and message layout; only the template's round counts change
    // between them.
    const Hash128 h = siphash128<CompressionRounds, FinalizationRounds>(kK0, kK1, m);
    // Each half is checked on its own, so a failure shows which half differs and, through the
    // streamed length, which row.
    EXPECT_EQ(h.low, v.low) << "length " << v.length;
    EXPECT_EQ(h.high, v.high) << "length " << v.length;
  }
}

// Every row from 0 to 63 is checked, so any tail length from 0 to 7 bytes and multi-word messages
// are exercised.
TEST(SipHash128, OneThreeMatchesReferenceVectorsForEveryLengthUpTo63) { expect_vectors<1, 3>(kSip13); }

// The published 2-4 vectors pin the round function and the 128-bit
// finalization independently of the round counts.
TEST(SipHash128, TwoFourMatchesPublishedVectors) { expect_vectors<2, 4>(kSip24); }

TEST(SipHash128, TextHelperHashesTheBytesAsTheyAre) {
  // The constructor with a count keeps the embedded zero byte; built from the literal alone, the
  // string would stop after 'a'.
  const std::string text("a\0b", 3);
  const std::array<uint8_t, 3> bytes{'a', 0, 'b'};
  // A key other than the vectors' key: the helper must match the template on the raw bytes for any
  // key, here 0 and 42.
  const Hash128 a = siphash13_128(0, 42, text);
  const Hash128 b = siphash128<1, 3>(0, 42, bytes);
  EXPECT_EQ(a.low, b.low);
  EXPECT_EQ(a.high, b.high);
  // No length prefix or terminator: a shorter message differs.
  EXPECT_NE(siphash13_128(0, 42, "a").low, siphash13_128(0, 42, std::string_view("a\0", 2)).low);
}

}  // namespace
}  // namespace tovrik::platform
