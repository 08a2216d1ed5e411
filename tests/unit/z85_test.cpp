#include "platform/z85.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/builder.h"

namespace {

using tovrik::platform::z85_encode;

TEST(Z85, EncodesTheKnownVectors) {
  // The reference vector of the Z85 definition, and the edges of the alphabet.
  std::vector<uint8_t> hello{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(hello), "HelloWorld");
  EXPECT_EQ(z85_encode(std::vector<uint8_t>{0, 0, 0, 0}), "00000");
  EXPECT_EQ(z85_encode(std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
  EXPECT_EQ(z85_encode(std::vector<uint8_t>{}), "");
  EXPECT_EQ(z85_encode(std::vector<uint8_t>{1, 2, 3}), std::nullopt);
}

TEST(Z85, EveryBuilderDrawsAFreshTwentyCharacterKey) {
  std::set<std::string> keys;
  for (int i = 0; i < 50; ++i) {
    auto builder = tovrik::platform::Builder::create_default();
    const std::string& key = builder.bridge_key();
    ASSERT_EQ(key.size(), 20u);
    // Safe to put between single quotes in a page script.
    EXPECT_EQ(key.find_first_of("'\"\\\n"), std::string::npos) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 50u);
}

}  // namespace
