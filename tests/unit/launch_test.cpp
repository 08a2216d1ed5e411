// The shell's process API with real programs: exit codes, start errors, the
// environment the process sees, its standard streams, and reaping.
#include "platform/launch.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "launch_fixture.h"

namespace tovrik::platform {
namespace {

using launch_fixture::ScopedEnv;
using launch_fixture::TempDir;

// No child of this process is left, not even a zombie.
void expect_no_children() {
  // errno is cleared first so the check two lines down sees only what this call set; with WNOHANG
  // and no children at all, waitpid returns -1 with ECHILD, whereas a leftover zombie would be
  // reaped and its pid returned instead.
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Members are built in declaration order, so the folder exists before PATH names it, and destroyed
// in reverse, so PATH is restored before the folder goes; with PATH holding only this folder, a
// bare program name finds a script written here or nothing.
class LaunchTest : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv path{"PATH", dir.path().string()};
};

TEST_F(LaunchTest, YieldsTheExitCodeOfAProgramFoundOnPath) {
  struct Case {
    std::string body;
    uint32_t code;
  };
  // The last case kills the shell with signal 9, and the expected 137 shows that run_to_exit
  // reports a death by signal as 128 plus the signal number.
  for (const Case& c : {Case{"exit 0", 0}, Case{"exit 1", 1}, Case{"exit 255", 255},
                        Case{"kill -9 $$", 128 + 9}}) {
    dir.script("prog", c.body);
    auto exit = run_to_exit({"prog", {}, {}});
    ASSERT_TRUE(exit) << c.body << ": " << exit.error().text;
    EXPECT_EQ(exit.value(), c.code) << c.body;
  }
  expect_no_children();
}

TEST_F(LaunchTest, StartErrorsReadAsSystemMessageWithCode) {
  dir.script("not-executable", "exit 0", /*executable=*/false);
  struct Case {
    std::string program;
    std::string text;
  };
  // The third case is an absolute path, so the same not-found text must come both from the PATH
  // search and from a direct path.
  for (const Case& c : {Case{"missing-program", "No such file or directory (os error 2)"},
                        Case{"not-executable", "Permission denied (os error 13)"},
                        Case{dir.file("missing-program"), "No such file or directory (os error 2)"}}) {
    auto exit = run_to_exit({c.program, {}, {}});
    ASSERT_FALSE(exit) << c.program;
    EXPECT_EQ(exit.error().text, c.text);
  }
  expect_no_children();
}

TEST_F(LaunchTest, PassesArgumentsUnchangedAndLaysAddedEnvironmentOverTheHosts) {
  ScopedEnv host_only("TOVRIK_HOST_ONLY", "kept");
  ScopedEnv overridden("TOVRIK_OVERRIDDEN", "host value");
  // Arguments are written each followed by '|', so an empty argument shows as two adjacent bars;
  // the environment values go to a second file named after $OUT.
  dir.script("prog", "printf '%s|' \"$@\" > \"$OUT\"\n"
                     "printf '%s|%s|%s' \"$TOVRIK_HOST_ONLY\" \"$TOVRIK_OVERRIDDEN\" \"$TOVRIK_ADDED\" > \"$OUT.env\"");
  std::string out = dir.file("out");
  auto exit = run_to_exit({"prog",
                           {"-x", "two words", "", "quote\"back\\slash", "ünï"},
                           {{"OUT", out}, {"TOVRIK_OVERRIDDEN", "added value"}, {"TOVRIK_ADDED", "new"}}});
  ASSERT_TRUE(exit) << exit.error().text;
  EXPECT_EQ(exit.value(), 0u);
  EXPECT_EQ(dir.read("out"), "-x|two words||quote\"back\\slash|ünï|");
  // TOVRIK_HOST_ONLY shows the host environment is inherited, and TOVRIK_OVERRIDDEN shows an added
  // pair wins over a host variable of the same name.
  EXPECT_EQ(dir.read("out.env"), "kept|added value|new");
}

TEST_F(LaunchTest, StandardStreamsAreTheNullDeviceAndNoOtherDescriptorIsInherited) {
  // Without close-on-exec, so a plain fork and exec would pass it on; kept
  // above the low numbers that the shell running the script uses itself.
  int fd = fcntl(STDERR_FILENO, F_DUPFD, 50);
  // F_DUPFD returns the lowest free descriptor at or above 50, or -1 on failure.
  ASSERT_GE(fd, 50);
  // The script reads its descriptors 0 to 2 through /proc, and the $LEAK check adds a fourth line
  // only if the duplicated descriptor survived into the child.
  dir.script("prog",
             "s0=$(/bin/readlink /proc/$$/fd/0); s1=$(/bin/readlink /proc/$$/fd/1); s2=$(/bin/readlink /proc/$$/fd/2)\n"
             "leak=; if [ -e /proc/$$/fd/$LEAK ]; then leak=leaked; fi\n"
             "printf '%s\\n' \"$s0\" \"$s1\" \"$s2\" $leak > \"$OUT\"");
  auto exit = run_to_exit({"prog", {}, {{"OUT", dir.file("out")}, {"LEAK", std::to_string(fd)}}});
  // Closed before any assertion, since a failing ASSERT returns from the test and would leave it
  // open.
  close(fd);
  ASSERT_TRUE(exit) << exit.error().text;
  EXPECT_EQ(dir.read("out"), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(LaunchTest, TextsWithNulAreRefusedNotCutShort) {
  dir.script("prog", "touch \"$0.ran\"");
  // A NUL in an argument, the program or an environment value, or '=' in an environment name, must
  // each fail with EINVAL before anything runs; the script would leave "prog.ran" beside itself if
  // it had run.
  for (const ProcessSpec& spec : {ProcessSpec{"prog", {std::string("a\0b", 3)}, {}},
                                  ProcessSpec{std::string("prog\0x", 6), {}, {}},
                                  ProcessSpec{"prog", {}, {{"NAME", std::string("v\0w", 3)}}},
                                  ProcessSpec{"prog", {}, {{"BAD=NAME", "v"}}}}) {
    auto exit = run_to_exit(spec);
    ASSERT_FALSE(exit);
    EXPECT_EQ(exit.error().text, "Invalid argument (os error 22)");
  }
  EXPECT_FALSE(dir.read("prog.ran"));
}

void on_signal(int) {}

TEST_F(LaunchTest, WaitSurvivesInterruptingSignals) {
  struct sigaction action {};
  action.sa_handler = on_signal;  // no SA_RESTART: waitpid fails with EINTR
  struct sigaction old {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

  dir.script("prog", "/bin/sleep 0.3; exit 7");
  std::atomic<bool> done{false};
  // Starts as an error so that a waiter that never assigned it fails the ASSERT_TRUE below; it is
  // read only after join, which orders the waiter's write before that read.
  Result<uint32_t> exit = Error{"not run"};
  std::thread waiter([&] {
    exit = run_to_exit({"prog", {}, {}});
    done = true;
  });
  pthread_t handle = waiter.native_handle();
  while (!done) {
    // Signals go to the waiter thread itself, the one blocked in the wait, every 20 ms through the
    // script's 0.3 s sleep, so about fifteen interruptions arrive.
    pthread_kill(handle, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  waiter.join();
  // The handler is restored only after join, so no signal sent by the loop can meet SIGUSR1's
  // default action, which ends the process.
  sigaction(SIGUSR1, &old, nullptr);
  ASSERT_TRUE(exit) << exit.error().text;
  EXPECT_EQ(exit.value(), 7u);
  expect_no_children();
}

TEST(OsErrorText, MessageThenCode) {
  // The text is the system message followed by " (os error N)" with the number of the code.
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(ECHILD), "No child processes (os error 10)");
}

}  // namespace
}  // namespace tovrik::platform
