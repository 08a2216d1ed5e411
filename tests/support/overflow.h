#pragma once
// A function that overflows the stack of the thread that calls it, for the
// tests of the stack overflow report.

namespace tovrik::test_support {

// Recurses until the stack runs out; the frames are real, so no compiler
// turns it into a loop.
[[gnu::noinline]] inline int overflow(volatile char* previous) {
  volatile char frame[4096];
  frame[0] = previous == nullptr ? 1 : static_cast<char>(previous[0] + 1);
  if (frame[0] == 0 && previous == nullptr) return 0;  // never: keeps the recursion finite to the compiler
  return overflow(frame) + frame[1];
}

}  // namespace tovrik::test_support
