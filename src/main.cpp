#include <pthread.h>

#include "src/lib/run.h"

int main() {
  // The first thread is the user-interface thread for the whole process.
  pthread_setname_np(pthread_self(), "main");
  tovrik::lib::run();
}
