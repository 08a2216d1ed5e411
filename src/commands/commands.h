#pragma once
// The host commands that the page invokes over the script bridge.
#include <string>
#include <string_view>

#include "platform/invoke.h"
#include "platform/result.h"

namespace tovrik::commands {

// The host's invoke handler: takes "greet", "get_system_info" and
// "open_browser" (exact bytes) and returns true once it has answered or
// started the task that will. Any other name is left untouched for the
// shell, which answers "Command <name> not found".
bool command_handler(platform::Invoke& call);

// "Hello, <name>! Welcome to Tovrik Desktop.", the name unchanged.
std::string greet(std::string_view name);

// The system the program was built for, fixed at compile time.
struct SystemInfo {
  std::string os;
  std::string arch;
  std::string version;
  bool operator==(const SystemInfo&) const = default;
};
SystemInfo get_system_info();

// Compact JSON with the members in the order os, arch, version.
std::string to_json_text(const SystemInfo& info);
platform::Json to_json(const SystemInfo& info);

// Opens the address with the system's default handler; blocks until the
// launcher that decides has ended.
platform::Status open_browser(std::string_view url);

}  // namespace tovrik::commands
