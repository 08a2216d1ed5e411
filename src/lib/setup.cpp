#include "src/lib/setup.h"

namespace tovrik::lib {

platform::Status setup_main_window(platform::App& app) {
  auto window = app.get_webview_window("main");
  if (!window) return platform::success();
  return window->show();
}

}  // namespace tovrik::lib
