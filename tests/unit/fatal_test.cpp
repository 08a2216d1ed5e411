// A fatal stop writes its message and aborts; off the main thread the
// message names the thread that failed.
#include "platform/fatal.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(FatalStopDeathTest, NamesTheThreadThatFailedUnlessItIsTheMainOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(tovrik::platform::fatal_stop("boom"), "^boom\n$");
  EXPECT_DEATH(
      {
        std::thread worker([] {
          pthread_setname_np(pthread_self(), "create-context");
          tovrik::platform::fatal_stop("boom");
        });
        worker.join();
      },
      "^thread 'create-context' failed: boom\n$");
}

}  // namespace
