#pragma once
#include "platform/invoke.h"

namespace tovrik::commands {

// The host's invoke handler: takes "greet", "get_system_info" and
// "open_browser"; any other name is left to the shell.
bool command_handler(platform::Invoke& call);

}  // namespace tovrik::commands
