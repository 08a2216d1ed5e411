#pragma once
#include "platform/result.h"
#include "platform/window.h"

namespace tovrik::lib {

// The setup hook: fits the main window to its monitor, keeps it fitted and shows it.
platform::Status setup_main_window(platform::App& app);

}  // namespace tovrik::lib
