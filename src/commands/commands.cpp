/*
 * Answers the page's bridge commands. command_handler matches the command name, then either
 * replies at once (greet, get_system_info) or moves the whole call into a detached pool task
 * (open_browser) whose reply run_open_browser sends from a worker. The build's operating system
 * and architecture are picked by preprocessor checks, so an unknown target does not compile.
 */
#include "src/commands/commands.h"

#include <memory>

#include "context/context.h"
#include "platform/args.h"
#include "platform/task_pool.h"
#include "src/commands/opener.h"

namespace tovrik::commands {
namespace {

#if defined(_WIN32)
constexpr std::string_view kBuildOs = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kBuildOs = "macos";
#elif defined(__linux__)
constexpr std::string_view kBuildOs = "linux";
#elif defined(__FreeBSD__)
constexpr std::string_view kBuildOs = "freebsd";
#else
#error "unknown target operating system"
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kBuildArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kBuildArch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::string_view kBuildArch = "x86";
#elif defined(__arm__)
constexpr std::string_view kBuildArch = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kBuildArch = "riscv64";
#else
#error "unknown target architecture"
#endif

// Success resolves with null; failure rejects with the error's text.
void answer(platform::Reply& reply, const platform::Status& status) {
  if (status) {
    reply.resolve(nullptr);
  } else {
    reply.reject(status.error().text);
  }
}

void run_open_browser(platform::Invoke& call) {
  // A missing or mistyped argument rejects the call and nothing is opened.
  auto url = platform::read_text_argument(call.command, "url", call.body, "a string");
  if (!url) {
    call.reply.reject(url.error().text);
    return;
  }
  answer(call.reply, open_browser(url.value()));
}

}  // namespace

std::string greet(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 40);
  out += "Hello, ";
  out += name;
  out += "! Welcome to ";
  out += context::kDisplayName;
  out += '.';
  return out;
}

SystemInfo get_system_info() {
  // Built only from compile-time constants, so every call returns equal values.
  return SystemInfo{std::string(kBuildOs), std::string(kBuildArch), std::string(context::kVersion)};
}

platform::Json to_json(const SystemInfo& info) {
  return platform::Json{{"os", info.os}, {"arch", info.arch}, {"version", info.version}};
}

std::string to_json_text(const SystemInfo& info) { return to_json(info).dump(); }

platform::Status open_browser(std::string_view url) { return open_with_default_handler(url); }

bool command_handler(platform::Invoke& call) {
  if (call.command == "greet") {
    // A bad argument still counts as handled: the call is answered by the rejection.
    auto name = platform::read_text_argument(call.command, "name", call.body, "a borrowed string");
    if (name) {
      call.reply.resolve(greet(name.value()));
    } else {
      call.reply.reject(name.error().text);
    }
    return true;
  }
  if (call.command == "get_system_info") {
    call.reply.resolve(to_json(get_system_info()));
    return true;
  }
  if (call.command == "open_browser") {
    // The task waits on launcher processes, so it owns the whole call and
    // answers from a pool worker; nothing here waits for it. It is the
    // calling page's: should that page go before a worker takes it, the
    // pool drops it.
    auto owned = std::make_shared<platform::Invoke>(std::move(call));
    // Each lambda holds a copy of owned, so the moved call stays alive until whichever callback
    // runs; the second one rejects with the error text it is given.
    platform::spawn_detached([owned] { run_open_browser(*owned); },
                             [owned](const std::string& error) { owned->reply.reject(error); }, owned->page);
    return true;
  }
  // Returning false leaves call unmoved and unanswered for the next handler.
  return false;
}

}  // namespace tovrik::commands
