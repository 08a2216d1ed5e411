#include "platform/stack_guard.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void write_text(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void on_fault(int signal, siginfo_t* info, void*) {
  auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (t_stack_low != 0 && address < t_stack_low + g_page_size &&
      address + kBelowStack >= t_stack_low) {
    write_text("\nthread '");
    write_text(t_name[0] != '\0' ? t_name : "<unnamed>");
    write_text("' has overflowed its stack\n");
    std::abort();
  }
  // Not an overflow: put back what was there before and let it happen again.
  sigaction(signal, signal == SIGSEGV ? &g_previous_segv : &g_previous_bus, nullptr);
  if (info->si_code <= 0) raise(signal);  // sent by someone, not a fault: send it again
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
  struct sigaction action {};
  action.sa_sigaction = &on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &g_previous_segv);
  sigaction(SIGBUS, &action, &g_previous_bus);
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
