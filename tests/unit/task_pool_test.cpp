// The shell's task pool under a flood: bounded workers, a bounded queue for
// the rest, callers that never wait for a thread, tasks that answer for
// themselves when no thread can be had, and owners whose tasks go with them.
#include "platform/task_pool.h"

#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tovrik::platform {
namespace {

using namespace std::chrono_literals;

// How long a test waits for a state before it counts the pool as broken:
// only a pool that never gets there waits this long.
constexpr auto kPatience = 30s;

// A gate the test opens; waiting on it never takes longer than the test allows.
class Gate {
 public:
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds limit = kPatience) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, limit, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// A count that tasks change and a test waits on; it keeps the highest value
// it has had.
class Counter {
 public:
  void operator++() { change(1); }
  void operator--() { change(-1); }
  operator int() const {
    std::lock_guard guard(lock_);
    return value_;
  }
  int most() const {
    std::lock_guard guard(lock_);
    return most_;
  }
  void forget_most() {
    std::lock_guard guard(lock_);
    most_ = value_;
  }
  // Waits until the count satisfies `done`; false when the test's patience
  // ends first.
  template <typename Done>
  bool wait_until(Done done) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kPatience, [&] { return done(value_); });
  }
  bool reaches(int value) {
    return wait_until([value](int now) { return now >= value; });
  }
  // Whether the count is `value` and keeps it for a short while. For
  // something that must not happen and leaves no state after it to wait
  // for: a loaded machine can only make this watch too lenient, never make
  // it fail.
  bool stays(int value, std::chrono::milliseconds watch = 100ms) {
    std::unique_lock guard(lock_);
    return !changed_.wait_for(guard, watch, [&] { return value_ != value; });
  }

 private:
  void change(int by) {
    std::lock_guard guard(lock_);
    value_ += by;
    most_ = std::max(most_, value_);
    changed_.notify_all();
  }

  mutable std::mutex lock_;
  std::condition_variable changed_;
  int value_ = 0, most_ = 0;
};

// What the thread starters below may do, set by each test.
std::atomic<int> g_starts_allowed{0};  // threads that may still start; then EAGAIN
std::atomic<int> g_starts{0};
std::atomic<Gate*> g_hold_starts{nullptr};  // when set, worker starts wait for it
Gate* g_hold_spawner = nullptr;             // when set, the spawner's thread waits for it before its work
// Worker threads alive, counted from the start asked of the thread starter
// to the end of the thread's entry. A worker counts itself out just after
// its pool has let it go, so the count is never reset, and never destroyed:
// the last test's workers may still be on their way out as the process ends.
Counter& g_workers = *new Counter;

struct Entry {
  void* (*entry)(void*);
  void* arg;
};

void* held_entry(void* arg) {
  std::unique_ptr<Entry> held(static_cast<Entry*>(arg));
  g_hold_spawner->wait();
  return held->entry(held->arg);
}

void* counted_entry(void* arg) {
  std::unique_ptr<Entry> counted(static_cast<Entry*>(arg));
  void* result = counted->entry(counted->arg);
  --g_workers;
  return result;
}

int limited_starter(void* (*entry)(void*), void* arg) {
  bool spawner = g_starts.fetch_add(1) == 0;  // the first start is the spawner's
  if (Gate* hold = g_hold_starts; !spawner && hold != nullptr) hold->wait();
  if (g_starts_allowed.fetch_sub(1) <= 0) return EAGAIN;
  if (spawner && g_hold_spawner == nullptr) return TaskPool::start_detached_thread(entry, arg);
  auto* wrapped = new Entry{entry, arg};
  if (!spawner) ++g_workers;
  int error = TaskPool::start_detached_thread(spawner ? &held_entry : &counted_entry, wrapped);
  if (error != 0) {
    delete wrapped;
    if (!spawner) --g_workers;
  }
  return error;
}

// Whether the thread is asleep: blocked on a lock or a condition.
bool asleep(pid_t thread) {
  std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
  std::string line;
  std::getline(stat, line);
  size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0;
}

// What became of a set of tasks; a task made by `task` holds a token whose
// end is counted, so a task dropped unrun is seen going.
struct Tally {
  Counter running, ran, refused, ended;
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
                  {
                    std::lock_guard guard(lock);
                    errors.push_back(error);
                    refused_on.push_back(std::this_thread::get_id());
                  }
                  ++refused;
                },
                owner};
  }
};

// The bounds of the shell's pool: 16 tasks at once for owners that are
// there, 1,024 waiting, 64 threads in all.
constexpr TaskPoolLimits kShellBounds{.workers = 16, .waiting = 1024, .threads = 64};

class TaskPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_starts_allowed = 1'000'000;
    g_starts = 0;
    g_hold_starts = nullptr;
    g_hold_spawner = nullptr;
    // The workers of an earlier test's pool leave just after the pool ends.
    ASSERT_TRUE(g_workers.wait_until([](int alive) { return alive == 0; }));
    g_workers.forget_most();
  }
};

TEST_F(TaskPoolTest, AFloodRunsOnBoundedWorkersAndNobodyWaitsForThemToStart) {
  constexpr int kTasks = 1'000;
  constexpr int kWorkers = 4;
  Gate starts, release;
  g_hold_starts = &starts;
  Counter running;
  std::atomic<int> done{0}, refused{0};
  {
    TaskPool pool({.workers = kWorkers, .waiting = kTasks, .threads = kWorkers}, &limited_starter);
    // Every worker start is held back, yet all the pushes return.
    for (int i = 0; i < kTasks; ++i) {
      pool.push(Task{[&] {
                       ++running;
                       release.wait();
                       --running;
                       ++done;
                     },
                     [&](const std::string&) { ++refused; }});
    }
    EXPECT_EQ(done, 0);
    starts.open();
    EXPECT_TRUE(running.reaches(kWorkers));
    // A fifth worker would start right after the fourth.
    EXPECT_TRUE(running.stays(kWorkers)) << running;
    release.open();
  }  // the pool's end waits for the queue to drain
  EXPECT_EQ(done, kTasks);
  EXPECT_EQ(refused, 0);
  EXPECT_EQ(running.most(), kWorkers);
  EXPECT_EQ(g_starts, kWorkers + 1) << "the spawner and one start per worker";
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
    Counter answered;
    std::mutex lock;
    std::vector<std::string> errors;
    {
      TaskPool pool({.workers = 4, .waiting = 20, .threads = 4}, &limited_starter);
      // A task with nothing to say when it cannot start is refused quietly.
      pool.push(Task{});
      for (int i = 0; i < 20; ++i) {
        pool.push(Task{[&] {
                         ++ran;
                         ++answered;
                       },
                       [&](const std::string& error) {
                         {
                           std::lock_guard guard(lock);
                           errors.push_back(error);
                         }
                         ++answered;
                       }});
      }
      // The spawner tries and fails before the pool is ended.
      EXPECT_TRUE(answered.reaches(20)) << c.what;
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
    Counter running, done, refused;
  };
  auto flood = std::make_shared<Flood>();
  for (int i = 0; i < kTasks; ++i) {
    spawn_detached(
        [flood] {
          ++flood->running;
          flood->release.wait();
          --flood->running;
          ++flood->done;
        },
        [flood](const std::string&) { ++flood->refused; });
  }
  EXPECT_TRUE(flood->running.reaches(kBound));
  // A worker past the bound would start right after the sixteenth.
  EXPECT_TRUE(flood->running.stays(kBound)) << flood->running;
  flood->release.open();
  EXPECT_TRUE(flood->done.reaches(kTasks));
  EXPECT_EQ(flood->done, kTasks);
  EXPECT_EQ(flood->refused, 0);
  EXPECT_EQ(flood->running.most(), kBound);
}

// The shell's own pool holds at most 64 threads: four pages that went with
// 16 launchers each still running fill it, so the page that is there waits
// for one of them to end, though none of its own runs.
TEST(ShellTaskPool, FourGonePagesLaunchersTakeEveryThread) {
  constexpr int kThreads = 64;
  constexpr int kWorkers = 16;
  struct Gone {
    Gate release;
    Counter running;
  };
  auto gone = std::make_shared<Gone>();
  for (std::uint64_t page = 1; page <= kThreads / kWorkers; ++page) {
    for (int i = 0; i < kWorkers; ++i) {
      spawn_detached(
          [gone] {
            ++gone->running;
            gone->release.wait();
            --gone->running;
          },
          nullptr, page);
    }
    ASSERT_TRUE(gone->running.reaches(static_cast<int>(page) * kWorkers)) << gone->running;
    task_owner_gone(page);
  }
  auto ran = std::make_shared<Counter>();
  spawn_detached([ran] { ++*ran; }, [](const std::string& error) { ADD_FAILURE() << error; }, 100);
  // A 65th thread would start right away.
  EXPECT_TRUE(ran->stays(0)) << "a thread past the bound ran the task";
  gone->release.open();
  EXPECT_TRUE(ran->reaches(1));
  EXPECT_TRUE(gone->running.wait_until([](int n) { return n == 0; }));
}

// Ending the pool runs what is queued, even when no worker has started yet.
TEST_F(TaskPoolTest, EndingThePoolRunsTheQueuedTasks) {
  constexpr int kTasks = 50;
  Gate spawner;
  g_hold_spawner = &spawner;
  Tally tally;
  // The spawner first looks at the queue once the pool is ending: once this
  // thread sleeps in the pool's end, waiting for the pool's threads. Nothing
  // else puts it to sleep after `ending`: there is no worker, and the held
  // spawner has not taken the pool's lock.
  const pid_t self = gettid();
  std::atomic<bool> ending{false};
  std::thread late([&] {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!(ending && asleep(self)) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    spawner.open();
  });
  {
    TaskPool pool({.workers = 4, .waiting = kTasks, .threads = 4}, &limited_starter);
    for (int i = 0; i < kTasks; ++i) pool.push(tally.task());
    ending = true;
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
    EXPECT_TRUE(tally.running.reaches(2));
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
    EXPECT_TRUE(gone.running.reaches(2));
    pool.push(there.task(kThere, &there_release));  // waits behind the gone owner's three
    pool.owner_gone(kGone);
    EXPECT_EQ(gone.ended, 3) << "the queued three are dropped before owner_gone returns";
    EXPECT_EQ(gone.refused, 0);

    // A third thread is allowed, and runs the remaining owner's task.
    EXPECT_TRUE(there.running.reaches(1));
    EXPECT_EQ(gone.running, 2) << "still blocked";
    // The bound of three threads is reached: the next waits, where a fourth
    // worker would have taken it at once.
    pool.push(there.task(kThere, &there_release));
    EXPECT_TRUE(there.running.stays(1));

    gone_release.open();
    EXPECT_TRUE(there.running.reaches(2));
    there_release.open();
  }
  EXPECT_EQ(gone.ran, 2);
  EXPECT_EQ(gone.ended, 5);
  EXPECT_EQ(there.ran, 2);
  EXPECT_EQ(g_starts, 4) << "the spawner and three workers";
  EXPECT_EQ(g_workers.most(), 3);
}

// Owners that go one after the other each leave their running tasks to end
// on their own: every time, those that remain get all 16 workers at once,
// and never more, before or after the gone tasks end.
TEST_F(TaskPoolTest, OwnersGoneOneAfterTheOtherLeaveAllTheWorkersToThoseThatRemain) {
  constexpr std::uint64_t kFirst = 1, kSecond = 2, kThird = 3, kFourth = 4, kLater = 5;
  Gate gone_release, there_release, later_release;
  Tally first, second, there;  // `there`: the tasks of every owner that stays
  {
    TaskPool pool(kShellBounds, &limited_starter);
    for (int i = 0; i < 20; ++i) pool.push(first.task(kFirst, &gone_release));
    EXPECT_TRUE(first.running.reaches(16));
    for (int i = 0; i < 20; ++i) pool.push(second.task(kSecond, &gone_release));
    pool.owner_gone(kFirst);
    EXPECT_TRUE(second.running.reaches(16));
    for (int i = 0; i < 10; ++i) pool.push(there.task(kThird, &there_release));
    for (int i = 0; i < 10; ++i) pool.push(there.task(kFourth, &there_release));
    pool.owner_gone(kSecond);

    // Both gone owners' tasks still run: 16 of the two that remain run too.
    EXPECT_TRUE(there.running.reaches(16));
    EXPECT_EQ(first.running + second.running, 32);
    EXPECT_TRUE(there.running.stays(16)) << there.running;

    // The gone tasks end; their threads take none of the four still waiting.
    gone_release.open();
    EXPECT_TRUE(first.ended.reaches(20));
    EXPECT_TRUE(second.ended.reaches(20));
    EXPECT_TRUE(there.running.stays(16)) << there.running;
    there_release.open();
    EXPECT_TRUE(there.ran.reaches(20));

    // All 16 workers are free again, and no more: a later owner gets them all.
    for (int i = 0; i < 17; ++i) pool.push(there.task(kLater, &later_release));
    EXPECT_TRUE(there.running.reaches(16));
    EXPECT_TRUE(there.running.stays(16)) << there.running;
    later_release.open();
  }
  EXPECT_EQ(first.ran, 16);
  EXPECT_EQ(second.ran, 16);
  EXPECT_EQ(first.ended + second.ended, 40) << "the queued ones are dropped";
  EXPECT_EQ(there.ran, 37);
  EXPECT_EQ(there.refused + first.refused + second.refused, 0);
  EXPECT_EQ(there.running.most(), 16);
}

// Gone owners' running tasks hold threads: with 58 of them running, 6 more
// threads start for the owner that is there and its other tasks wait, 1,024
// of them at most, until gone tasks end and free threads up to its 16.
TEST_F(TaskPoolTest, GoneOwnersTasksCountAgainstTheThreadBound) {
  constexpr std::uint64_t kThere = 9;
  Gate gone_release, there_release;
  Tally gone, there;
  {
    TaskPool pool(kShellBounds, &limited_starter);
    int gone_running = 0;
    for (auto [owner, tasks] : {std::pair{1, 16}, std::pair{2, 16}, std::pair{3, 16}, std::pair{4, 10}}) {
      for (int i = 0; i < tasks; ++i) pool.push(gone.task(owner, &gone_release));
      gone_running += tasks;
      EXPECT_TRUE(gone.running.reaches(gone_running)) << "owner " << owner;
      pool.owner_gone(owner);
    }
    EXPECT_EQ(g_workers, 58);

    // Held back, the starts leave the pushes to count the threads that may
    // still start: 6 of the owner's tasks are taken for them, 1,024 wait.
    Gate starts;
    g_hold_starts = &starts;
    for (int i = 0; i < 6 + 1024 + 1; ++i) pool.push(there.task(kThere, &there_release));
    EXPECT_EQ(there.refused, 1);
    {
      std::lock_guard guard(there.lock);
      EXPECT_EQ(there.errors,
                std::vector<std::string>{"unable to start a task: 1024 tasks are already waiting for a worker"});
    }
    starts.open();
    EXPECT_TRUE(there.running.reaches(6));
    EXPECT_TRUE(there.running.stays(6)) << there.running;
    EXPECT_EQ(g_workers.most(), 64);

    gone_release.open();
    EXPECT_TRUE(gone.ended.reaches(58));
    EXPECT_TRUE(there.running.reaches(16));
    EXPECT_TRUE(there.running.stays(16)) << there.running;
    there_release.open();
  }
  EXPECT_EQ(gone.ran, 58);
  EXPECT_EQ(there.ran, 6 + 1024);
  EXPECT_EQ(there.running.most(), 16);
  EXPECT_EQ(g_workers.most(), 64);
}

}  // namespace
}  // namespace tovrik::platform
