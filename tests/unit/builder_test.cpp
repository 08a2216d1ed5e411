/*
 * Tests the platform builder: plugins are kept in registration order with one entry per name, and
 * registering a name again replaces the earlier entry at the end of the list. The default invoke
 * handler declines every call until it is replaced, and the bundled plugins' page scripts call
 * their own commands.
 */
#include "platform/builder.h"

#include <gtest/gtest.h>

#include "platform/plugins.h"

namespace {

using namespace tovrik::platform;

// Collects the plugin names in the builder's stored order, so a whole ordering can be compared in
// one assertion.
std::vector<std::string> names(const Builder& b) {
  std::vector<std::string> out;
  for (const auto& p : b.plugins()) out.push_back(p.name);
  return out;
}

TEST(Builder, RegistersPluginsInOrderOncePerName) {
  auto builder = Builder::create_default();
  EXPECT_TRUE(builder.plugins().empty());
  builder.plugin(shell_plugin()).plugin(fs_plugin()).plugin(dialog_plugin()).plugin(store_plugin());
  EXPECT_EQ(names(builder), (std::vector<std::string>{"shell", "fs", "dialog", "store"}));

  // A name registered again drops the earlier one and goes to the end.
  builder.plugin(Plugin{"fs", "// again", nullptr});
  EXPECT_EQ(names(builder), (std::vector<std::string>{"shell", "dialog", "store", "fs"}));
  // The last entry is the new registration, not the old fs plugin moved, because its page script
  // is the one just passed.
  EXPECT_EQ(builder.plugins().back().page_script, "// again");
}

TEST(Builder, DefaultHandlerTakesNothingAndIsReplaced) {
  auto builder = Builder::create_default();
  Invoke call{"greet", Arguments::object(), Reply()};
  EXPECT_FALSE(builder.handler()(call));
  builder.invoke_handler([](Invoke&) { return true; });
  EXPECT_TRUE(builder.handler()(call));
}

TEST(Plugins, PageScriptsCallTheirPluginCommands) {
  EXPECT_NE(shell_plugin().page_script.find("'plugin:shell|open'"), std::string::npos);
  EXPECT_NE(shell_plugin().page_script.find("_blank"), std::string::npos);
  EXPECT_NE(dialog_plugin().page_script.find("'plugin:dialog|message'"), std::string::npos);
  EXPECT_NE(dialog_plugin().page_script.find("'plugin:dialog|confirm'"), std::string::npos);
  EXPECT_TRUE(fs_plugin().page_script.empty());
  EXPECT_TRUE(store_plugin().page_script.empty());
}

}  // namespace
