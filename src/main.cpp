#include <pthread.h>

#include "platform/stack_guard.h"
#include "src/lib/run.h"

int main() {
  // The first thread is the user-interface thread for the whole process.
  pthread_setname_np(pthread_self(), "main");
  tovrik::platform::install_stack_overflow_handler();
  tovrik::lib::run();
}
