#pragma once
// Reports a stack overflow instead of dying without a word: an overflow
// faults in the guard area below a thread's stack, and the handler, running
// on a stack of its own, names the thread on standard error and aborts.
// Every other fault keeps its default outcome.

namespace tovrik::platform {

// Installs the handler for the process and covers the calling thread; call
// it first thing on the first thread.
void install_stack_overflow_handler();

// Puts the handler back in front of fault handlers that a library installed
// after it (they still get every fault that is no overflow).
void put_stack_overflow_handler_first();

// Covers the calling thread (one the program starts itself) while it lives,
// and names it; threads started by libraries are not covered.
class ThreadStackGuard {
 public:
  explicit ThreadStackGuard(const char* name);
  ~ThreadStackGuard();
  ThreadStackGuard(const ThreadStackGuard&) = delete;
  ThreadStackGuard& operator=(const ThreadStackGuard&) = delete;

 private:
  void* alt_stack_;
};

}  // namespace tovrik::platform
