#include "platform/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace tovrik::platform {

void write_stderr(std::string_view text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    // A signal that arrives before anything is written interrupts the call
    // (unless its handler asked for restarts): that is no failure, try again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void fatal_stop(std::string_view message) {
  std::string line;
  // Off the main thread, the report names the thread that failed.
  if (gettid() != getpid()) {
    char name[16] = "";
    pthread_getname_np(pthread_self(), name, sizeof name);
    line = "thread '" + std::string(name) + "' failed: ";
  }
  line += message;
  line.push_back('\n');
  // write(2) rather than stdio: no buffer to flush, safe from any thread.
  write_stderr(line);
  std::abort();
}

}  // namespace tovrik::platform
