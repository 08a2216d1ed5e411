#include "platform/task_pool.h"

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/launch.h"
#include "platform/stack_guard.h"

namespace tovrik::platform {
namespace {

// Tasks wait on child processes rather than compute, so the bounds are about
// how many such waits may run at once, not about processors. A page that
// asks for more than can run gets a queue of 1,024 (a couple of megabytes
// of calls at most); past that it is told at once. A page that goes leaves
// its running tasks to end on their own: up to three pages' worth of them
// may still run before the bound holds up the page that is there.
constexpr TaskPoolLimits kShellLimits{.workers = 16, .waiting = 1024, .threads = 64};

}  // namespace

struct TaskPool::State : std::enable_shared_from_this<State> {
  State(TaskPoolLimits l, ThreadStarter starter) : limits(l), start(starter) {}

  const TaskPoolLimits limits;
  const ThreadStarter start;
  std::mutex lock;
  std::condition_variable task_ready;   // workers wait here
  std::condition_variable need_worker;  // the spawner waits here
  std::condition_variable all_ended;    // the pool's destructor waits here
  std::deque<Task> queue;
  std::map<std::uint64_t, size_t> running;  // running tasks of each owner that is there
  size_t workers = 0;      // started or being started
  size_t idle = 0;         // workers waiting for a task, or about to
  size_t retired = 0;      // workers running a task of an owner that has gone
  size_t threads = 0;      // live threads, the spawner included
  bool retry = true;       // after a failed start, try again only on a new push
  bool stopping = false;
  std::string no_spawner;  // why the spawner could not be started

  // Workers that may still be started now.
  size_t can_start() const {
    size_t counted = workers - retired;
    if (!retry || counted >= limits.workers || workers >= limits.threads) return 0;
    return std::min(limits.workers - counted, limits.threads - workers);
  }
  bool needs_worker() const { return queue.size() > idle && can_start() > 0; }
  // Whether a new task would wait beyond the bound: tasks that an idle
  // worker, or one still to be started, takes at once do not wait.
  bool queue_full() const { return queue.size() >= idle + can_start() + limits.waiting; }

  // Starts a thread running `body`; the thread holds its own reference to
  // the state, so the state outlives the pool object if need be.
  int start_thread(void (State::*body)(), const char* name);
  void thread_ended();
  void spawn_workers();
  void work();
};

namespace {

struct ThreadStart {
  std::shared_ptr<TaskPool::State> state;
  void (TaskPool::State::*body)();
  const char* name;
};

void* thread_entry(void* arg) {
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  ThreadStackGuard stack_guard(start->name);
  ((*start->state).*(start->body))();
  return nullptr;
}

void refuse(Task& task, const std::string& text) {
  if (task.cannot_start) task.cannot_start(text);
}

}  // namespace

int TaskPool::State::start_thread(void (State::*body)(), const char* name) {
  auto* start_info = new ThreadStart{shared_from_this(), body, name};
  int error = start(&thread_entry, start_info);
  if (error != 0) delete start_info;
  return error;
}

void TaskPool::State::thread_ended() {
  std::lock_guard guard(lock);
  if (--threads == 0) all_ended.notify_all();
}

void TaskPool::State::spawn_workers() {
  std::unique_lock guard(lock);
  while (true) {
    need_worker.wait(guard, [this] { return stopping || needs_worker(); });
    // When stopping, the queue still gets the workers it needs; once it has
    // them, they run it to its end.
    if (!needs_worker()) break;
    // Counted as idle from now on, so that one queued task asks for one worker.
    ++workers;
    ++idle;
    ++threads;
    guard.unlock();
    int error = start_thread(&State::work, "task-worker");
    guard.lock();
    if (error == 0) continue;
    --workers;
    --idle;
    --threads;
    retry = false;
    if (workers > 0) continue;  // the queue waits for the workers there are
    // No worker at all: the queued tasks answer for themselves.
    std::vector<Task> refused(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    guard.unlock();
    std::string text = task_start_error(error);
    for (auto& task : refused) refuse(task, text);
    refused.clear();
    guard.lock();
  }
  guard.unlock();
  thread_ended();
}

void TaskPool::State::work() {
  std::unique_lock guard(lock);
  while (true) {
    task_ready.wait(guard, [this] { return stopping || !queue.empty(); });
    if (queue.empty()) break;  // stopping, and nothing left to run
    Task task = std::move(queue.front());
    queue.pop_front();
    --idle;
    const std::uint64_t owner = task.owner;
    ++running[owner];
    guard.unlock();
    if (task.run) task.run();
    task = Task{};  // what the task holds goes before the worker waits again
    guard.lock();
    if (auto it = running.find(owner); it != running.end()) {
      if (--it->second == 0) running.erase(it);
    } else {
      --retired;  // its owner went while it ran
    }
    if (workers - retired > limits.workers) {
      // One too many now that a gone owner's task has ended.
      --workers;
      guard.unlock();
      thread_ended();
      return;
    }
    ++idle;
  }
  --idle;
  --workers;
  guard.unlock();
  thread_ended();
}

std::string task_start_error(int error) {
  return "unable to start a task: " + os_error_text(error);
}

std::string task_queue_full_error(size_t waiting) {
  return "unable to start a task: " + std::to_string(waiting) + " tasks are already waiting for a worker";
}

int TaskPool::start_detached_thread(void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr); error != 0) return error;
  int error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  return error;
}

TaskPool::TaskPool(TaskPoolLimits limits, ThreadStarter start) : state_(std::make_shared<State>(limits, start)) {
  std::lock_guard guard(state_->lock);
  state_->threads = 1;
  if (int error = state_->start_thread(&State::spawn_workers, "task-spawner"); error != 0) {
    state_->threads = 0;
    state_->no_spawner = task_start_error(error);
  }
}

TaskPool::~TaskPool() {
  std::unique_lock guard(state_->lock);
  state_->stopping = true;
  state_->task_ready.notify_all();
  state_->need_worker.notify_all();
  state_->all_ended.wait(guard, [this] { return state_->threads == 0; });
}

void TaskPool::push(Task task) {
  State& s = *state_;
  std::unique_lock guard(s.lock);
  std::string refusal;
  if (!s.no_spawner.empty()) {
    refusal = s.no_spawner;
  } else if (s.queue_full()) {
    refusal = task_queue_full_error(s.limits.waiting);
  }
  if (!refusal.empty()) {
    guard.unlock();
    refuse(task, refusal);
    return;
  }
  s.queue.push_back(std::move(task));
  s.retry = true;
  if (s.idle > 0) s.task_ready.notify_one();
  if (s.needs_worker()) s.need_worker.notify_one();
}

void TaskPool::owner_gone(std::uint64_t owner) {
  if (owner == 0) return;
  State& s = *state_;
  std::deque<Task> dropped;
  {
    std::lock_guard guard(s.lock);
    std::deque<Task> kept;
    for (auto& task : s.queue) (task.owner == owner ? dropped : kept).push_back(std::move(task));
    s.queue.swap(kept);
    if (auto it = s.running.find(owner); it != s.running.end()) {
      s.retired += it->second;
      s.running.erase(it);
    }
    if (s.needs_worker()) s.need_worker.notify_one();
  }
  // Destroyed here, outside the lock: what a task holds may answer its caller.
  dropped.clear();
}

namespace {

TaskPool& shell_pool() {
  // Never destroyed: detached tasks may still be running when the process ends.
  static TaskPool* pool = new TaskPool(kShellLimits);
  return *pool;
}

}  // namespace

void start_task_pool() { shell_pool(); }

void spawn_detached(std::function<void()> task, std::function<void(const std::string& error)> cannot_start,
                    std::uint64_t owner) {
  shell_pool().push(Task{std::move(task), std::move(cannot_start), owner});
}

void task_owner_gone(std::uint64_t owner) { shell_pool().owner_gone(owner); }

}  // namespace tovrik::platform
