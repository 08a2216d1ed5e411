#include "platform/stack_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/fatal.h"

namespace tovrik::platform {
namespace {

constexpr size_t kAltStackSize = 64 * 1024;
// A fault this far below the lowest stack address still counts as an
// overflow: a large frame can step over the guard page into the gap below.
constexpr uintptr_t kBelowStack = 1024 * 1024;

// Read by the handler, so plain values in static thread-local storage.
__attribute__((tls_model("initial-exec"))) thread_local uintptr_t t_stack_low = 0;
__attribute__((tls_model("initial-exec"))) thread_local char t_name[16] = {};

uintptr_t g_page_size = 4096;
struct sigaction g_previous_segv;
struct sigaction g_previous_bus;

// Set while a handler that was there before ours runs, so that if it hands
// the fault back to us we end the chain instead of going round it.
__attribute__((tls_model("initial-exec"))) thread_local bool t_in_chain = false;

void on_fault(int signal, siginfo_t* info, void* context);

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &on_fault;
}

void default_outcome(int signal, const siginfo_t* info) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  // A fault happens again on return; a signal someone sent is sent again.
  if (info->si_code <= 0) raise(signal);
}

void on_fault(int signal, siginfo_t* info, void* context) {
  auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (t_stack_low != 0 && address < t_stack_low + g_page_size && address + kBelowStack >= t_stack_low) {
    write_stderr("\nthread '");
    write_stderr(t_name[0] != '\0' ? t_name : "<unnamed>");
    write_stderr("' has overflowed its stack\n");
    std::abort();
  }
  // Not an overflow: whoever handled these faults before us decides.
  const struct sigaction& previous = signal == SIGSEGV ? g_previous_segv : g_previous_bus;
  if (t_in_chain || is_ours(previous)) return default_outcome(signal, info);
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    t_in_chain = true;
    previous.sa_sigaction(signal, info, context);
    t_in_chain = false;
    return;
  }
  if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) return default_outcome(signal, info);
  previous.sa_handler(signal);
}

// Records the calling thread's lowest stack address and name.
void remember_this_thread(const char* name) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &low, &size) == 0) t_stack_low = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attr);
  }
  if (name != nullptr) {
    pthread_setname_np(pthread_self(), name);
    std::strncpy(t_name, name, sizeof t_name - 1);
  } else {
    pthread_getname_np(pthread_self(), t_name, sizeof t_name);
  }
}

void* give_alt_stack() {
  void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return nullptr;
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = kAltStackSize;
  if (sigaltstack(&alt, nullptr) != 0) {
    munmap(stack, kAltStackSize);
    return nullptr;
  }
  return stack;
}

}  // namespace

void install_stack_overflow_handler() {
  g_page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  remember_this_thread(nullptr);
  give_alt_stack();  // kept for the life of the process
  put_stack_overflow_handler_first();
}

void put_stack_overflow_handler_first() {
  struct sigaction action {};
  action.sa_sigaction = &on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (auto [signal, previous] : {std::pair{SIGSEGV, &g_previous_segv}, std::pair{SIGBUS, &g_previous_bus}}) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (!is_ours(current)) sigaction(signal, &action, previous);
  }
}

ThreadStackGuard::ThreadStackGuard(const char* name) : alt_stack_(nullptr) {
  remember_this_thread(name);
  alt_stack_ = give_alt_stack();
}

ThreadStackGuard::~ThreadStackGuard() {
  t_stack_low = 0;
  if (alt_stack_ == nullptr) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  munmap(alt_stack_, kAltStackSize);
}

}  // namespace tovrik::platform
