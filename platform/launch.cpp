/*
 * Starts a program with posix_spawnp, its standard streams on /dev/null, every other descriptor
 * closed and the default signal mask and SIGPIPE handling, then waits for it and turns the wait
 * status into an exit code. run_to_exit first checks every text for NUL bytes. It then prepares a
 * SpawnSetup, builds argv and, only when variables are added, a merged environment, and spawns.
 * SpawnSetup owns the attributes and file actions and must be prepared before the spawn. Every
 * error it returns is formatted by os_error_text.
 */
#include "platform/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

extern char** environ;

namespace tovrik::platform {
namespace {

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Owns the spawn attributes and file actions for one start.
class SpawnSetup {
 public:
  // Each init result is kept so that the destructor destroys only what was set up, and prepare
  // reports ENOMEM if either failed.
  SpawnSetup() {
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    attr_ok_ = posix_spawnattr_init(&attr_) == 0;
  }
  ~SpawnSetup() {
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    if (attr_ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // Returns 0 or the first error number that a spawn call gives back; nothing is applied until
  // posix_spawnp runs.
  int prepare() {
    if (!actions_ok_ || !attr_ok_) return ENOMEM;
    if (int e = posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0)) return e;
    if (int e = posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0)) return e;
    if (int e = posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0)) return e;
    // The launcher gets its three streams and nothing else of the host's.
    if (int e = posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1)) return e;

    // The caller may be a pool worker with signals blocked, or the host may
    // ignore SIGPIPE; the launcher starts with the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    if (int e = posix_spawnattr_setsigmask(&attr_, &none)) return e;
    if (int e = posix_spawnattr_setsigdefault(&attr_, &defaults)) return e;
    // Without these flags the stored mask and default set would not be applied in the child.
    return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attr_{};
  bool actions_ok_ = false;
  bool attr_ok_ = false;
};

// The host's environment with the added variables laid over it.
std::vector<std::string> merged_environment(const ProcessSpec& spec) {
  std::vector<std::string> out;
  // environ may be null after the environment was cleared, so the pointer itself is checked before
  // it is walked.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    bool replaced = false;
    for (const auto& [name, value] : spec.added_environment) {
      // An entry is dropped when it starts with the name followed by '=': with name PATH,
      // "PATH=/bin" is dropped and "PATHX=1" is kept. The size check keeps the index within the
      // text.
      if (text.size() > name.size() && text.compare(0, name.size(), name) == 0 && text[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) out.emplace_back(text);
  }
  // Added variables follow the host's, in the order given; a name given twice appears twice.
  for (const auto& [name, value] : spec.added_environment) out.push_back(name + "=" + value);
  return out;
}

// The pointers point into texts, which must stay alive and unchanged until the spawn returns; the
// trailing null ends the array as exec expects.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r: returns the message, which may or may not be in buffer.
  std::string message = strerror_r(code, buffer, sizeof buffer);
  // Trims the trailing white space, so code 2 reads as "No such file or directory (os error 2)".
  while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                              message.back() == '\t')) {
    message.pop_back();
  }
  return message + " (os error " + std::to_string(code) + ")";
}

Result<uint32_t> run_to_exit(const ProcessSpec& spec) {
  bool bad = holds_nul(spec.program) || spec.program.empty();
  for (const auto& a : spec.arguments) bad = bad || holds_nul(a);
  for (const auto& [name, value] : spec.added_environment) {
    bad = bad || name.empty() || holds_nul(name) || holds_nul(value) || name.find('=') != std::string::npos;
  }
  // An empty program name reports ENOENT; any other refused text reports EINVAL.
  if (bad) return Error{os_error_text(spec.program.empty() ? ENOENT : EINVAL)};

  SpawnSetup setup;
  if (int e = setup.prepare()) return Error{os_error_text(e)};

  std::vector<std::string> argv_texts;
  argv_texts.reserve(spec.arguments.size() + 1);
  argv_texts.push_back(spec.program);
  argv_texts.insert(argv_texts.end(), spec.arguments.begin(), spec.arguments.end());
  std::vector<char*> argv = pointers(argv_texts);

  std::vector<std::string> env_texts;
  std::vector<char*> envp;
  // With nothing added the child is given the host's environment directly, without a copy.
  char** env = environ;
  if (!spec.added_environment.empty()) {
    env_texts = merged_environment(spec);
    envp = pointers(env_texts);
    env = envp.data();
  }

  pid_t pid = 0;
  // posix_spawnp reports a failed exec as its result and reaps that child.
  if (int e = posix_spawnp(&pid, spec.program.c_str(), setup.actions(), setup.attr(), argv.data(), env)) {
    return Error{os_error_text(e)};
  }

  int status = 0;
  // A wait cut short by a signal is retried; any other failure is reported.
  while (waitpid(pid, &status, 0) < 0) {
    int e = errno;
    if (e != EINTR) return Error{os_error_text(e)};
  }
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  // A process killed by SIGKILL (9) yields 137.
  if (WIFSIGNALED(status)) return static_cast<uint32_t>(128 + WTERMSIG(status));
  // Any other status is passed on raw.
  return static_cast<uint32_t>(status);
}

}  // namespace tovrik::platform
