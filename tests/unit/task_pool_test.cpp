// The shell's task pool under a flood: bounded workers, a queue for the
// rest, callers that never wait for a thread, and tasks that answer for
// themselves when no thread can be had.
#include "platform/task_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovrik::platform {
namespace {

using namespace std::chrono_literals;

// A gate the test opens; waiting on it never takes longer than the test allows.
class Gate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = 10s) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// What the thread starters below may do, set by each test.
std::atomic<int> g_starts_allowed{0};  // threads that may still start; then EAGAIN
std::atomic<int> g_starts{0};
Gate* g_hold_starts = nullptr;         // when set, worker starts wait for it

int limited_starter(void* (*entry)(void*), void* arg) {
  if (g_starts.fetch_add(1) > 0 && g_hold_starts != nullptr) g_hold_starts->wait();  // the first is the spawner
  if (g_starts_allowed.fetch_sub(1) <= 0) return EAGAIN;
  return TaskPool::start_detached_thread(entry, arg);
}

class TaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_starts_allowed = 1'000'000;
    g_starts = 0;
    g_hold_starts = nullptr;
  }
};

TEST_F(TaskPoolTest, AFloodRunsOnBoundedWorkersAndNobodyWaitsForThemToStart) {
  constexpr int kTasks = 1'000;
  constexpr size_t kWorkers = 4;
  Gate starts, release;
  g_hold_starts = &starts;
  std::atomic<int> running{0}, most{0}, done{0}, refused{0};
  {
    TaskPool pool({.workers = kWorkers, .waiting = kTasks, .threads = kWorkers}, &limited_starter);
    // Every worker start is held back, yet all the pushes return.
    for (int i = 0; i < kTasks; ++i) {
      pool.push(Task{[&] {
                       int now = ++running;
                       for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
                       }
                       release.wait();
                       --running;
                       ++done;
                     },
                     [&](const std::string&) { ++refused; }});
    }
    EXPECT_EQ(done, 0);
    starts.open();
    std::this_thread::sleep_for(100ms);  // let the workers start and block
    EXPECT_EQ(running, static_cast<int>(kWorkers));
    release.open();
  }  // the pool's end waits for the queue to drain
  EXPECT_EQ(done, kTasks);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(most, static_cast<int>(kWorkers));
  EXPECT_EQ(g_starts, static_cast<int>(kWorkers) + 1) << "the spawner and one start per worker";
}

TEST_F(TaskPoolTest, TasksThatCannotStartAnswerWithTheReason) {
  const std::string reason = "unable to start a task: Resource temporarily unavailable (os error 11)";
  struct Case {
    const char* what;
    int starts_allowed;  // the spawner counts as one
    int expect_run;
  };
  for (const Case& c : {Case{"no spawner", 0, 0}, Case{"no worker", 1, 0}, Case{"one worker for all", 2, 20}}) {
    SetUp();
    g_starts_allowed = c.starts_allowed;
    std::atomic<int> ran{0};
    std::mutex lock;
    std::vector<std::string> errors;
    {
      TaskPool pool({.workers = 4, .waiting = 20, .threads = 4}, &limited_starter);
      for (int i = 0; i < 20; ++i) {
        pool.push(Task{[&] { ++ran; }, [&](const std::string& error) {
                         std::lock_guard guard(lock);
                         errors.push_back(error);
                       }});
      }
      // Give the spawner time to try and fail before the pool is ended.
      for (int waited = 0; ran + static_cast<int>(errors.size()) < 20 && waited < 500; ++waited) {
        std::this_thread::sleep_for(10ms);
      }
    }
    EXPECT_EQ(ran, c.expect_run) << c.what;
    ASSERT_EQ(errors.size(), static_cast<size_t>(20 - c.expect_run)) << c.what;
    for (const auto& error : errors) EXPECT_EQ(error, reason) << c.what;
  }
}

// The shell's own pool: sixteen tasks wait at once and the rest queue behind
// them. Its state is shared with the tasks, which may outlive a failed test.
TEST(ShellTaskPool, RunsSixteenTasksAtOnce) {
  constexpr int kTasks = 40;
  constexpr int kBound = 16;
  struct Flood {
    Gate release;
    std::atomic<int> running{0}, most{0}, done{0}, refused{0};
  };
  auto flood = std::make_shared<Flood>();
  for (int i = 0; i < kTasks; ++i) {
    spawn_detached(
        [flood] {
          int now = ++flood->running;
          for (int seen = flood->most; now > seen && !flood->most.compare_exchange_weak(seen, now);) {
          }
          flood->release.wait();
          --flood->running;
          ++flood->done;
        },
        [flood](const std::string&) { ++flood->refused; });
  }
  for (int waited = 0; flood->running < kBound && waited < 500; ++waited) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(100ms);  // time for a worker past the bound to start, were there one
  EXPECT_EQ(flood->running, kBound);
  flood->release.open();
  for (int waited = 0; flood->done < kTasks && waited < 1000; ++waited) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(flood->done, kTasks);
  EXPECT_EQ(flood->refused, 0);
  EXPECT_EQ(flood->most, kBound);
}

}  // namespace
}  // namespace tovrik::platform
