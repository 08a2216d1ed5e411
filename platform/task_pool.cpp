#include "platform/task_pool.h"

#include <glib.h>

#include <memory>

#include "platform/fatal.h"

namespace tovrik::platform {
namespace {

void run_task(gpointer data, gpointer) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
}

GThreadPool* pool() {
  // Tasks block on child processes, so the pool grows rather than queue
  // behind a slow one; idle workers are reclaimed by GLib.
  static GThreadPool* instance = [] {
    GError* error = nullptr;
    GThreadPool* p = g_thread_pool_new(run_task, nullptr, -1, FALSE, &error);
    if (p == nullptr) fatal_stop(std::string("unable to start the task pool: ") + error->message);
    return p;
  }();
  return instance;
}

}  // namespace

void spawn_detached(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  GError* error = nullptr;
  if (!g_thread_pool_push(pool(), boxed, &error)) {
    std::string text = error->message;
    g_error_free(error);
    delete boxed;
    fatal_stop("unable to start a task: " + text);
  }
}

}  // namespace tovrik::platform
