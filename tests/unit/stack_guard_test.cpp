// Stack overflows name their thread and abort; every other fault keeps the
// outcome it had, also when a library put its own fault handler in later.
#include "platform/stack_guard.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/overflow.h"

namespace tovrik::platform {
namespace {

// A store into a page mapped without access: a real fault, away from any
// stack, without the undefined behaviour of a store through null.
void fault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) _exit(4);
  *static_cast<volatile int*>(page) = 1;
}

// A library's fault handler, as JavaScriptCore installs one: without an
// alternate stack, ending the process with its own code.
void library_handler(int, siginfo_t*, void*) { _exit(3); }
void install_library_handler() {
  struct sigaction action {};
  action.sa_sigaction = &library_handler;
  action.sa_flags = SA_SIGINFO;
  sigaction(SIGSEGV, &action, nullptr);
}

TEST(StackGuardDeathTest, AnOverflowNamesItsThreadAndAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto on_thread = [] {
    install_stack_overflow_handler();
    install_library_handler();
    put_stack_overflow_handler_first();
    std::thread([] {
      ThreadStackGuard guard("overflower");
      test_support::overflow(nullptr);
    }).join();
  };
  EXPECT_EXIT(on_thread(), ::testing::KilledBySignal(SIGABRT), "thread 'overflower' has overflowed its stack");
  auto on_first_thread = [] {
    install_stack_overflow_handler();
    test_support::overflow(nullptr);
  };
  EXPECT_EXIT(on_first_thread(), ::testing::KilledBySignal(SIGABRT), "has overflowed its stack");
}

TEST(StackGuardDeathTest, OtherFaultsKeepTheirOutcome) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_stack_overflow_handler();
        fault();
      },
      ::testing::KilledBySignal(SIGSEGV), "^$");
  EXPECT_EXIT(
      {
        install_stack_overflow_handler();
        install_library_handler();
        put_stack_overflow_handler_first();
        fault();
      },
      ::testing::ExitedWithCode(3), "^$");
  // Sent, not a fault: still the default outcome.
  EXPECT_EXIT(
      {
        install_stack_overflow_handler();
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "^$");
}

}  // namespace
}  // namespace tovrik::platform
