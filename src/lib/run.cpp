/*
 * Assembles the host application. It registers plugins, the command handler and the setup hook on
 * a builder, then creates the context on its own thread with an 8 MiB stack and waits for it.
 * Finally it builds and runs the app. A failure to create the thread, obtain a context or build
 * the app ends the process through fatal_stop.
 */
#include "src/lib/run.h"

#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "context/context.h"
#include "platform/builder.h"
#include "platform/fatal.h"
#include "platform/plugins.h"
#include "platform/stack_guard.h"
#include "src/commands/commands.h"
#include "src/lib/seams.h"
#include "src/lib/setup.h"

namespace tovrik::lib {
namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;

// Shared with the context thread by pointer; the thread fills result, and this thread reads it
// only after the join.
struct ContextJob {
  platform::EmbeddedAssetTable assets;
  std::optional<platform::Context> result;
};

void* context_thread(void* arg) {
  platform::ThreadStackGuard stack_guard("create-context");
  auto* job = static_cast<ContextJob*>(arg);
  job->result.emplace(seams::context_thread_entry(std::move(job->assets)));
  return nullptr;
}

}  // namespace

std::string thread_creation_failure(int error) {
  // The name can be null for an unrecognised value, hence the "unknown" fallback.
  const char* name = strerrorname_np(error);
  return "unable to create thread with 8MiB stack: os error " + std::to_string(error) + " (" +
         (name ? name : "unknown") + "): " + std::strerror(error);
}

void run() {
  auto builder = platform::Builder::create_default();
  builder.plugin(platform::shell_plugin())
      .plugin(platform::fs_plugin())
      .plugin(platform::dialog_plugin())
      .plugin(platform::store_plugin());
  builder.invoke_handler(&commands::command_handler);
  builder.setup(&setup_main_window);
  seams::extend_builder(builder);

  ContextJob job{context::embedded_asset_table(), std::nullopt};

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int error = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  // The thread is created only if the stack size was accepted; error holds whichever step failed.
  if (error == 0) error = seams::create_thread(&thread, &attr, &context_thread, &job);
  // Destroying the attributes after creation does not affect a thread that has already started.
  pthread_attr_destroy(&attr);
  if (error != 0) platform::fatal_stop(thread_creation_failure(error));
  // job lives on this stack, so the thread must have finished before result is read; an empty
  // result means no context was produced.
  if (int join_error = pthread_join(thread, nullptr); join_error != 0 || !job.result) {
    platform::fatal_stop("the context thread ended without a context");
  }

  auto app = std::move(builder).build(std::move(*job.result));
  if (!app) platform::fatal_stop("error while running the Tovrik application shell: " + app.error().text);
  app.value()->run();
  std::abort();  // run() ends the process; never reached
}

}  // namespace tovrik::lib
