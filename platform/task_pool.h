#pragma once
// The shell's pool of asynchronous tasks: at most a fixed number of worker
// threads, and a bounded queue for the tasks that find them all busy.
// Workers are created by the pool's own spawner thread, so whoever pushes a
// task never waits for a thread to be created. Each task may name its owner
// (the shell names the page that asked for it); when the owner goes, its
// tasks that have not started are dropped.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tovrik::platform {

struct Task {
  // Either may be empty: an empty one does nothing.
  std::function<void()> run;
  // Called in place of `run`, with the reason, when the task cannot start:
  // no worker can be started for it, or too many tasks wait already. It
  // answers whatever the task would have answered.
  std::function<void(const std::string& error)> cannot_start;
  // Whom the task is for; 0: nobody, and then it is never dropped.
  std::uint64_t owner = 0;
};

struct TaskPoolLimits {
  // Tasks that run at once for owners that are still there.
  size_t workers;
  // Tasks that wait for a worker, beyond those that one takes at once; a
  // task pushed past this is refused at once.
  size_t waiting;
  // Worker threads in all, counting those still running a task of an owner
  // that has gone (such a task no longer takes one of `workers`).
  size_t threads;
};

class TaskPool {
 public:
  // Starts entry(arg) on a new detached thread; returns 0 or an errno value.
  using ThreadStarter = int (*)(void* (*entry)(void*), void* arg);
  static int start_detached_thread(void* (*entry)(void*), void* arg);

  // Starts the spawner; if that fails, every task pushed is refused.
  explicit TaskPool(TaskPoolLimits limits, ThreadStarter start = &start_detached_thread);
  // Lets the queued tasks run (or refuses them, when no worker can be had),
  // then waits for the pool's threads to end.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Queues the task and returns at once. A task that cannot start gets
  // `cannot_start` instead: at once on the caller's thread when the queue
  // is full or the pool has no spawner, else on the spawner's thread when
  // no worker can be started for it.
  void push(Task task);

  // The owner has gone: its queued tasks are dropped unrun (destroyed on the
  // caller's thread, without `cannot_start`), and its running tasks go on
  // to their end without taking a worker from the owners that remain.
  void owner_gone(std::uint64_t owner);

  // Shared with the pool's threads, so that whichever ends last frees it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// Error text of a task that cannot start: "unable to start a task: " + reason.
std::string task_start_error(int error);
// Error text of a task refused because `waiting` tasks already wait.
std::string task_queue_full_error(size_t waiting);

// Runs the task on a worker of the shell's pool; nobody waits for it. If it
// cannot start, `cannot_start` receives the error text.
void spawn_detached(std::function<void()> task, std::function<void(const std::string& error)> cannot_start,
                    std::uint64_t owner = 0);

// The shell's pool: the owner has gone (TaskPool::owner_gone).
void task_owner_gone(std::uint64_t owner);

// Creates the shell's pool and its spawner now, so that no call waits for it.
void start_task_pool();

}  // namespace tovrik::platform
