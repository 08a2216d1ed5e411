/*
 * Builder construction and its chained setters. A default builder gets a fresh Z85 key, a handler
 * that takes no call and a setup hook that succeeds at once. plugin drops any earlier plug-in of
 * the same name before appending the new one.
 */
#include "platform/builder.h"

#include <algorithm>

#include "platform/z85.h"

namespace tovrik::platform {

bool default_invoke_handler(Invoke&) { return false; }

Builder::Builder(std::string key)
    : bridge_key_(std::move(key)),
      handler_(&default_invoke_handler),
      setup_([](App&) { return success(); }) {}

Builder Builder::create_default() { return Builder(random_z85_key()); }

Builder& Builder::plugin(Plugin plugin) {
  std::erase_if(plugins_, [&](const Plugin& p) { return p.name == plugin.name; });
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = handler;
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

}  // namespace tovrik::platform
