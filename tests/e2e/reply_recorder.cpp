// Preloaded into the program by a window test (LD_PRELOAD), to see what the
// program hands the engine of the answers to the page's calls, and on which
// thread. Each call that the program's own code makes of
// jsc_value_new_string, webkit_script_message_reply_return_value and
// webkit_script_message_reply_unref is forwarded to the real function and
// written to the file TOVRIK_RECORD_CALLS names as a line "<function> main"
// or "<function> other": whether it came from the process's first thread.
// The engine's calls of them are forwarded only: it drops a reference of its
// own to each message's reply.
//
// With TOVRIK_RECORD_EXIT_LOG and TOVRIK_RECORD_EXIT_RELEASE also set, exit()
// on the first thread (the program's own, once its loop has returned) first
// writes "exit ended N": how many "end " lines the stub opener's log held
// then. It then opens the stub's fifo for writing, which lets every held
// launcher go, waits until each launcher that started has ended, watches
// half a second for calls from the workers that ran them, writes "exit
// released", and only then exits. Answers that a worker hands over while
// the program ends are thereby always there to be seen.
//
// What the functions do besides forwarding may run on any thread while
// exit() runs its handlers: it writes with write(2) and takes no lock.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {

using NewString = JSCValue* (*)(JSCContext*, const char*);
using ReturnValue = void (*)(WebKitScriptMessageReply*, JSCValue*);
using Unref = void (*)(WebKitScriptMessageReply*);
using Exit = void (*)(int);

NewString real_new_string;
ReturnValue real_return_value;
Unref real_unref;
Exit real_exit;
int record_fd = -1;
// Where the executable's own code lies: its first and last loaded byte.
std::uintptr_t program_start = 0, program_end = 0;

void put(const char* line) {
  if (record_fd >= 0) (void)!::write(record_fd, line, std::strlen(line));
}

bool on_first_thread() { return syscall(SYS_gettid) == getpid(); }

// The first object that dl_iterate_phdr reports is the executable.
int find_program(dl_phdr_info* info, size_t, void*) {
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr, end = start + segment.p_memsz;
    if (program_start == 0 || start < program_start) program_start = start;
    if (end > program_end) program_end = end;
  }
  return 1;  // only the first
}

void record(const char* function, void* caller) {
  const auto at = reinterpret_cast<std::uintptr_t>(caller);
  if (at < program_start || at >= program_end) return;
  char line[96];
  std::strcpy(line, function);
  std::strcat(line, on_first_thread() ? " main\n" : " other\n");
  put(line);
}

// How many lines of the file start with the prefix; reads it with read(2).
size_t lines_starting(const char* path, const char* prefix) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const size_t length = std::strlen(prefix);
  size_t count = 0, matched = 0;
  bool matching = true;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') {
        matched = 0;
        matching = true;
      } else if (matching && buffer[i] == prefix[matched]) {
        if (++matched == length) {
          ++count;
          matching = false;
        }
      } else {
        matching = false;
      }
    }
  }
  close(fd);
  return count;
}

void sleep_ms(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Asks every 20 ms, for at most a minute.
template <typename Done>
bool wait_for(Done done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    sleep_ms(20);
  }
  return done();
}

__attribute__((constructor)) void start_recording() {
  real_new_string = reinterpret_cast<NewString>(dlsym(RTLD_NEXT, "jsc_value_new_string"));
  real_return_value = reinterpret_cast<ReturnValue>(dlsym(RTLD_NEXT, "webkit_script_message_reply_return_value"));
  real_unref = reinterpret_cast<Unref>(dlsym(RTLD_NEXT, "webkit_script_message_reply_unref"));
  real_exit = reinterpret_cast<Exit>(dlsym(RTLD_NEXT, "exit"));
  // A process without WebKit (setpriv, through which the harness starts the
  // program) passes the library on untouched.
  if (real_new_string == nullptr || real_return_value == nullptr || real_unref == nullptr) return;
  dl_iterate_phdr(&find_program, nullptr);
  if (const char* path = std::getenv("TOVRIK_RECORD_CALLS")) {
    record_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  }
  // Only the program itself is recorded, not the web processes and
  // launchers that it starts.
  unsetenv("LD_PRELOAD");
}

}  // namespace

extern "C" {

JSCValue* jsc_value_new_string(JSCContext* context, const char* text) {
  record("jsc_value_new_string", __builtin_return_address(0));
  return real_new_string(context, text);
}

void webkit_script_message_reply_return_value(WebKitScriptMessageReply* reply, JSCValue* value) {
  record("webkit_script_message_reply_return_value", __builtin_return_address(0));
  real_return_value(reply, value);
}

void webkit_script_message_reply_unref(WebKitScriptMessageReply* reply) {
  record("webkit_script_message_reply_unref", __builtin_return_address(0));
  real_unref(reply);
}

void exit(int status) noexcept {
  const char* log = std::getenv("TOVRIK_RECORD_EXIT_LOG");
  const char* release = std::getenv("TOVRIK_RECORD_EXIT_RELEASE");
  if (record_fd >= 0 && log != nullptr && release != nullptr && on_first_thread()) {
    char line[64];
    std::snprintf(line, sizeof line, "exit ended %zu\n", lines_starting(log, "end "));
    put(line);
    // Without a reader the open fails at once: a launcher that has written
    // its start line may not have opened the fifo yet.
    wait_for([&] { return open(release, O_WRONLY | O_NONBLOCK | O_CLOEXEC) >= 0; });
    wait_for([&] { return lines_starting(log, "end ") >= lines_starting(log, "start "); });
    sleep_ms(500);
    // The fifo stays open, so that a launcher started from now on is not held.
    put("exit released\n");
  }
  real_exit(status);
  __builtin_unreachable();
}

}  // extern "C"
