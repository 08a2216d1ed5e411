#pragma once
#include <string_view>

namespace tovrik::platform {

// Writes all of `text` to standard error with write(2), retrying short
// writes and writes interrupted by a signal, and giving up at any other
// error: no buffer, no allocation, so safe from any thread and from a
// signal handler.
void write_stderr(std::string_view text);

// Writes the message and a line feed to standard error, then ends the process
// abnormally at once: nothing is unwound and no clean-up runs, from any thread.
// On any thread but the main one the message is preceded by
// "thread '<name>' failed: ".
[[noreturn]] void fatal_stop(std::string_view message);

}  // namespace tovrik::platform
