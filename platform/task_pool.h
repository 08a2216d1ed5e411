#pragma once
#include <functional>

namespace tovrik::platform {

// Runs the task on a worker of the shell's pool; nobody waits for it.
void spawn_detached(std::function<void()> task);

}  // namespace tovrik::platform
