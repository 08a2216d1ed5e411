#include "src/lib/seams.h"

namespace tovrik::lib::seams {

int create_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*), void* arg) {
  return pthread_create(thread, attr, entry, arg);
}

void extend_builder(platform::Builder&) {}

}  // namespace tovrik::lib::seams
