#include "src/commands/commands.h"

namespace tovrik::commands {

bool command_handler(platform::Invoke& call) {
  if (call.command == "greet") {
    call.reply.resolve("Hello, " + call.command + "! Welcome to Tovrik Desktop.");
    return true;
  }
  return false;
}

}  // namespace tovrik::commands
