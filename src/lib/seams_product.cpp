/*
 * Product definitions of the seams: a plain pthread_create, no extra builder setup, and the
 * context module's own entry.
 */
#include "src/lib/seams.h"

#include <utility>

namespace tovrik::lib::seams {

int create_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*), void* arg) {
  return pthread_create(thread, attr, entry, arg);
}

void extend_builder(platform::Builder&) {}

platform::Context context_thread_entry(platform::EmbeddedAssetTable assets) {
  return context::context_thread_entry(std::move(assets));
}

}  // namespace tovrik::lib::seams
