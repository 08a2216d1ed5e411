// The shell's task pool under a flood: bounded workers, a bounded queue for
// the rest, callers that never wait for a thread, tasks that answer for
// themselves when no thread can be had, and owners whose tasks go with them.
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
Gate* g_hold_spawner = nullptr;        // when set, the spawner's thread waits for it before its work

struct HeldEntry {
  void* (*entry)(void*);
  void* arg;
};

void* held_entry(void* arg) {
  std::unique_ptr<HeldEntry> held(static_cast<HeldEntry*>(arg));
  g_hold_spawner->wait();
  return held->entry(held->arg);
}

int limited_starter(void* (*entry)(void*), void* arg) {
  bool spawner = g_starts.fetch_add(1) == 0;  // the first start is the spawner's
  if (!spawner && g_hold_starts != nullptr) g_hold_starts->wait();
  if (g_starts_allowed.fetch_sub(1) <= 0) return EAGAIN;
  if (spawner && g_hold_spawner != nullptr) {
    auto* held = new HeldEntry{entry, arg};
    int error = TaskPool::start_detached_thread(&held_entry, held);
    if (error != 0) delete held;
    return error;
  }
  return TaskPool::start_detached_thread(entry, arg);
}

// Waits until the condition holds, or the test's patience ends.
template <typename Condition>
bool eventually(Condition condition) {
  for (int waited = 0; waited < 1000; ++waited) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

// What became of a set of tasks; a task made by `task` holds a token whose
// end is counted, so a task dropped unrun is seen going.
struct Tally {
  std::atomic<int> running{0}, ran{0}, refused{0}, ended{0};
  std::mutex lock;
  std::vector<std::string> errors;
  std::vector<std::thread::id> refused_on;

  Task task(std::uint64_t owner = 0, Gate* hold = nullptr) {
    std::shared_ptr<void> token(nullptr, [this](void*) { ++ended; });
    return Task{[this, hold, token] {
                  ++running;
                  if (hold != nullptr) hold->wait();
                  --running;
                  ++ran;
                },
                [this, token](const std::string& error) {
                  std::lock_guard guard(lock);
                  errors.push_back(error);
                  refused_on.push_back(std::this_thread::get_id());
                  ++refused;
                },
                owner};
  }
};

class TaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_starts_allowed = 1'000'000;
    g_starts = 0;
    g_hold_starts = nullptr;
    g_hold_spawner = nullptr;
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
    auto answered = [&] {
      std::lock_guard guard(lock);
      return ran + static_cast<int>(errors.size());
    };
    {
      TaskPool pool({.workers = 4, .waiting = 20, .threads = 4}, &limited_starter);
      // A task with nothing to say when it cannot start is refused quietly.
      pool.push(Task{});
      for (int i = 0; i < 20; ++i) {
        pool.push(Task{[&] { ++ran; }, [&](const std::string& error) {
                         std::lock_guard guard(lock);
                         errors.push_back(error);
                       }});
      }
      // Give the spawner time to try and fail before the pool is ended.
      eventually([&] { return answered() == 20; });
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

// Ending the pool runs what is queued, even when no worker has started yet.
TEST_F(TaskPoolTest, EndingThePoolRunsTheQueuedTasks) {
  constexpr int kTasks = 50;
  Gate spawner;
  g_hold_spawner = &spawner;
  Tally tally;
  // The spawner first looks at the queue once the pool is ending.
  std::thread late([&] {
    std::this_thread::sleep_for(100ms);
    spawner.open();
  });
  {
    TaskPool pool({.workers = 4, .waiting = kTasks, .threads = 4}, &limited_starter);
    for (int i = 0; i < kTasks; ++i) pool.push(tally.task());
  }
  late.join();
  EXPECT_EQ(tally.ran, kTasks);
  EXPECT_EQ(tally.refused, 0);
}

// Two workers and room for three waiting: the sixth task is refused at once,
// on the caller's thread, with the bound in its text; those taken all run.
TEST_F(TaskPoolTest, AFullQueueRefusesAtOnce) {
  Gate release;
  Tally tally;
  {
    TaskPool pool({.workers = 2, .waiting = 3, .threads = 2}, &limited_starter);
    for (int i = 0; i < 5; ++i) pool.push(tally.task(0, &release));
    EXPECT_EQ(tally.refused, 0) << "two for the workers and three waiting are all taken";
    pool.push(tally.task(0, &release));
    pool.push(tally.task(0, &release));
    EXPECT_EQ(tally.refused, 2) << "refused before push returned";
    {
      std::lock_guard guard(tally.lock);
      for (const auto& error : tally.errors) {
        EXPECT_EQ(error, "unable to start a task: 3 tasks are already waiting for a worker");
      }
      for (const auto& id : tally.refused_on) EXPECT_EQ(id, std::this_thread::get_id());
    }
    EXPECT_TRUE(eventually([&] { return tally.running == 2; }));
    release.open();
  }
  EXPECT_EQ(tally.ran, 5);
  EXPECT_EQ(tally.ended, 7);
}

// When an owner goes, its queued tasks are dropped unrun and unanswered; the
// two it has running go on to their end, but no longer hold the workers, so
// another owner's task runs while they are still blocked. Workers in all stay
// within the thread bound: past it, tasks wait for the gone owner's to end.
TEST_F(TaskPoolTest, AGoneOwnersQueuedTasksAreDroppedAndItsRunningOnesNoLongerCount) {
  constexpr std::uint64_t kGone = 7, kThere = 8;
  Gate gone_release, there_release;
  Tally gone, there;
  {
    TaskPool pool({.workers = 2, .waiting = 10, .threads = 3}, &limited_starter);
    for (int i = 0; i < 5; ++i) pool.push(gone.task(kGone, &gone_release));
    ASSERT_TRUE(eventually([&] { return gone.running == 2; }));
    pool.push(there.task(kThere, &there_release));  // waits behind the gone owner's three
    pool.owner_gone(kGone);
    EXPECT_EQ(gone.ended, 3) << "the queued three are dropped before owner_gone returns";
    EXPECT_EQ(gone.refused, 0);

    // A third thread is allowed, and runs the remaining owner's task.
    EXPECT_TRUE(eventually([&] { return there.running == 1; }));
    EXPECT_EQ(gone.running, 2) << "still blocked";
    // The bound of three threads is reached: the next waits.
    pool.push(there.task(kThere, &there_release));
    std::this_thread::sleep_for(100ms);  // time for a fourth worker to start, were there one
    EXPECT_EQ(there.running, 1);

    gone_release.open();
    EXPECT_TRUE(eventually([&] { return there.running == 2; }));
    there_release.open();
  }
  EXPECT_EQ(gone.ran, 2);
  EXPECT_EQ(gone.ended, 5);
  EXPECT_EQ(there.ran, 2);
  EXPECT_EQ(g_starts, 4) << "the spawner and three workers";
}

}  // namespace
}  // namespace tovrik::platform
