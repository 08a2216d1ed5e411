#include "platform/task_pool.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/launch.h"
#include "platform/stack_guard.h"

namespace tovrik::platform {
namespace {

// Tasks wait on child processes rather than compute, so the bound is about
// how many such waits may run at once, not about processors.
constexpr size_t kShellWorkers = 16;

}  // namespace

struct TaskPool::State : std::enable_shared_from_this<State> {
  State(size_t max, ThreadStarter starter) : max_workers(max), start(starter) {}

  const size_t max_workers;
  const ThreadStarter start;
  std::mutex lock;
  std::condition_variable task_ready;   // workers wait here
  std::condition_variable need_worker;  // the spawner waits here
  std::condition_variable all_ended;    // the pool's destructor waits here
  std::deque<Task> queue;
  size_t workers = 0;      // started or being started
  size_t idle = 0;         // workers waiting for a task, or about to
  size_t threads = 0;      // live threads, the spawner included
  bool retry = true;       // after a failed start, try again only on a new push
  bool stopping = false;
  std::string no_spawner;  // why the spawner could not be started

  bool needs_worker() const { return retry && queue.size() > idle && workers < max_workers; }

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
    if (stopping) break;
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
    for (auto& task : refused) task.cannot_start(text);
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
    guard.unlock();
    task.run();
    task = Task{};  // what the task holds goes before the worker waits again
    guard.lock();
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

int TaskPool::start_detached_thread(void* (*entry)(void*), void* arg) {
  pthread_attr_t attr;
  if (int error = pthread_attr_init(&attr); error != 0) return error;
  int error = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attr, entry, arg);
  pthread_attr_destroy(&attr);
  return error;
}

TaskPool::TaskPool(size_t max_workers, ThreadStarter start) : state_(std::make_shared<State>(max_workers, start)) {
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
  if (!s.no_spawner.empty()) {
    std::string text = s.no_spawner;
    guard.unlock();
    task.cannot_start(text);
    return;
  }
  s.queue.push_back(std::move(task));
  s.retry = true;
  if (s.idle > 0) s.task_ready.notify_one();
  if (s.needs_worker()) s.need_worker.notify_one();
}

namespace {

TaskPool& shell_pool() {
  // Never destroyed: detached tasks may still be running when the process ends.
  static TaskPool* pool = new TaskPool(kShellWorkers);
  return *pool;
}

}  // namespace

void start_task_pool() { shell_pool(); }

void spawn_detached(std::function<void()> task, std::function<void(const std::string& error)> cannot_start) {
  shell_pool().push(Task{std::move(task), std::move(cannot_start)});
}

}  // namespace tovrik::platform
