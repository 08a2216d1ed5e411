#pragma once
// The shell's pool of asynchronous tasks: at most a fixed number of worker
// threads, and a queue for the tasks that find them all busy. Workers are
// created by the pool's own spawner thread, so whoever pushes a task never
// waits for a thread to be created.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tovrik::platform {

struct Task {
  std::function<void()> run;
  // Called in place of `run`, with the reason, when no worker can be started
  // for the task; it answers whatever the task would have answered.
  std::function<void(const std::string& error)> cannot_start;
};

class TaskPool {
 public:
  // Starts entry(arg) on a new detached thread; returns 0 or an errno value.
  using ThreadStarter = int (*)(void* (*entry)(void*), void* arg);
  static int start_detached_thread(void* (*entry)(void*), void* arg);

  // Starts the spawner; if that fails, every task pushed is refused.
  explicit TaskPool(size_t max_workers, ThreadStarter start = &start_detached_thread);
  // Lets the queued tasks run, then waits for the pool's threads to end.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the task and returns at once. A task for which no worker can be
  // started gets `cannot_start` instead, on the spawner's thread (on the
  // caller's only when the pool has no spawner at all).
  void push(Task task);

  // Shared with the pool's threads, so that whichever ends last frees it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Error text of a task that cannot start: "unable to start a task: " + reason.
std::string task_start_error(int error);

// Runs the task on a worker of the shell's pool; nobody waits for it. If no
// worker can be started for it, `cannot_start` receives the error text.
void spawn_detached(std::function<void()> task, std::function<void(const std::string& error)> cannot_start);

// Creates the shell's pool and its spawner now, so that no call waits for it.
void start_task_pool();

}  // namespace tovrik::platform
