// Linked with the program's allocator: a failed allocation ends the process
// with one line naming the size.
#include <gtest/gtest.h>

#include <new>

namespace {

TEST(AllocationDeathTest, FailureWritesTheSizeAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        void* volatile p = ::operator new(std::size_t{1} << 62);
        (void)p;
      },
      "^memory allocation of 4611686018427387904 bytes failed\n$");
}

TEST(AllocationDeathTest, NothrowFormStillReturnsNull) {
  void* p = ::operator new(std::size_t{1} << 62, std::nothrow);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
