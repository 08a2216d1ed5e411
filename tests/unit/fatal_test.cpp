// A fatal stop writes its message and aborts; off the main thread the
// message names the thread that failed. Its writer gets the whole text out.
#include "platform/fatal.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>

namespace {

TEST(FatalStopDeathTest, NamesTheThreadThatFailedUnlessItIsTheMainOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(tovrik::platform::fatal_stop("boom"), "^boom\n$");
  EXPECT_DEATH(
      {
        std::thread worker([] {
          pthread_setname_np(pthread_self(), "create-context");
          tovrik::platform::fatal_stop("boom");
        });
        worker.join();
      },
      "^thread 'create-context' failed: boom\n$");
}

// A signal whose handler does not ask for restarts interrupts a write that
// is blocked on a full pipe before it has written anything; the text must
// still arrive whole.
std::atomic<bool> g_interrupted{false};
void note_signal(int) { g_interrupted = true; }

TEST(WriteStderr, GoesOnAfterASignalInterruptsTheWrite) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Fill the pipe, so that the next write blocks at once.
  const int flags = fcntl(ends[1], F_GETFL);
  fcntl(ends[1], F_SETFL, flags | O_NONBLOCK);
  const std::string chunk(4096, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = write(ends[1], chunk.data(), chunk.size())) > 0;) filled += static_cast<size_t>(n);
  fcntl(ends[1], F_SETFL, flags);

  struct sigaction action {}, previous {};
  action.sa_handler = &note_signal;  // no SA_RESTART
  sigaction(SIGUSR1, &action, &previous);
  const int saved_stderr = dup(STDERR_FILENO);
  dup2(ends[1], STDERR_FILENO);

  const pid_t writer = gettid();
  const pthread_t writer_thread = pthread_self();
  std::string received;
  std::thread reader([&] {
    // Once the writer sits in write(2) (syscall 1), interrupt it, then drain.
    const std::string syscall_file = "/proc/self/task/" + std::to_string(writer) + "/syscall";
    for (;;) {
      std::ifstream in(syscall_file);
      std::string number;
      in >> number;
      if (number == std::to_string(SYS_write)) break;
      std::this_thread::yield();
    }
    pthread_kill(writer_thread, SIGUSR1);
    // Drain only once the signal has been taken, or the write could find room
    // before it notices the signal.
    while (!g_interrupted) std::this_thread::yield();
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  });
  tovrik::platform::write_stderr("the whole report\n");
  dup2(saved_stderr, STDERR_FILENO);
  close(saved_stderr);
  close(ends[1]);
  reader.join();
  close(ends[0]);
  sigaction(SIGUSR1, &previous, nullptr);

  ASSERT_EQ(received.size(), filled + 17);
  EXPECT_EQ(received.substr(filled), "the whole report\n");
}

}  // namespace
