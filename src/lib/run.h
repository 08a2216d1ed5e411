#pragma once
#include <string>

namespace tovrik::lib {

// The host's main program; the process ends inside it.
[[noreturn]] void run();

// "unable to create thread with 8MiB stack: " and the error, for an errno value.
std::string thread_creation_failure(int error);

}  // namespace tovrik::lib
