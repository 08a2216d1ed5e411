#pragma once
// The shell's process API: start a program, wait for it, read its exit code.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tovrik::platform {

struct ProcessSpec {
  // A bare name is looked up on the host's PATH.
  std::string program;
  std::vector<std::string> arguments;
  // Given to the process on top of the host's own environment; a name that
  // the host already has takes the value given here.
  std::vector<std::pair<std::string, std::string>> added_environment;
};

// Starts the program with all three standard streams on /dev/null and no
// other inherited descriptors, then waits for it to end, without a time
// limit. Yields the exit code; a process ended by a signal yields 128 + the
// signal number. A process that was started is always reaped.
//
// Errors read as os_error_text: the program could not be found or started,
// or the wait failed. A text holding a NUL byte cannot be passed to a
// process and is refused with EINVAL rather than cut short.
Result<uint32_t> run_to_exit(const ProcessSpec& spec);

// The system's message for an error code, trailing white space removed,
// then " (os error N)".
std::string os_error_text(int code);

}  // namespace tovrik::platform
