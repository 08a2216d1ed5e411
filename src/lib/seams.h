#pragma once
// Link-time seams: the product links seams_product.cpp; the test twin of the
// program links its own definitions.
#include <pthread.h>

#include "context/context.h"
#include "platform/builder.h"

namespace tovrik::lib::seams {

int create_thread(pthread_t* thread, const pthread_attr_t* attr, void* (*entry)(void*), void* arg);
void extend_builder(platform::Builder& builder);
platform::Context context_thread_entry(platform::EmbeddedAssetTable assets);

}  // namespace tovrik::lib::seams
