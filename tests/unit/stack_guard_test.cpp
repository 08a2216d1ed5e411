// Stack overflows name their thread and abort; every other fault keeps the
// outcome it had, also when a library put its own fault handler in later.
#include "platform/stack_guard.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace tovrik::platform {
namespace {

[[gnu::noinline]] int overflow(volatile char* previous) {
  volatile char frame[4096];
  frame[0] = previous == nullptr ? 1 : static_cast<char>(previous[0] + 1);
  if (frame[0] == 0 && previous == nullptr) return 0;  // never: keeps the recursion finite to the compiler
  return overflow(frame) + frame[1];
}

void fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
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
      overflow(nullptr);
    }).join();
  };
  EXPECT_EXIT(on_thread(), ::testing::KilledBySignal(SIGABRT), "thread 'overflower' has overflowed its stack");
  auto on_first_thread = [] {
    install_stack_overflow_handler();
    overflow(nullptr);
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
