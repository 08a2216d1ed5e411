// The access check in front of every page call, driven through dispatch as
// the shell drives it.
#include "platform/acl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/permissions.h"
#include "platform/dispatch.h"
#include "platform/plugins.h"

namespace tovrik::platform {
namespace {

// Shared with the sink so the result can be read after dispatch has consumed the Reply; answers
// counts resolve and reject together, so 1 means exactly one answer. It is atomic because the lock
// test reads it across threads.
struct Outcome {
  std::atomic<int> answers{0};
  std::optional<Json> value;
  std::optional<std::string> error;
};

class RecordingSink final : public ReplySink {
 public:
  explicit RecordingSink(std::shared_ptr<Outcome> out) : out_(std::move(out)) {}
  void resolve(Json value) override {
    out_->value = std::move(value);
    ++out_->answers;
  }
  void reject(std::string error) override {
    out_->error = std::move(error);
    ++out_->answers;
  }

 private:
  std::shared_ptr<Outcome> out_;
};

// What reached the host's handler and the plug-ins.
std::vector<std::string> g_handled;
// Holds one "name|command" entry per plug-in run, for example "dialog|message" for a granted
// "plugin:dialog|message".
std::vector<std::string> g_plugin_calls;
// When set, host_handler probes this mutex; null turns the probe off.
std::mutex* g_lock_to_probe = nullptr;
bool g_lock_free_in_handler = false;

// Knows "greet" only, like the host's handler.
bool host_handler(Invoke& call) {
  // Recorded before the known-command check, so tests can tell a call that passed the access check
  // but was unknown from one refused earlier.
  g_handled.push_back(call.command);
  if (g_lock_to_probe != nullptr) {
    // try_lock succeeds only if the lock is free, and the lock is released at once.
    g_lock_free_in_handler = g_lock_to_probe->try_lock();
    if (g_lock_free_in_handler) g_lock_to_probe->unlock();
  }
  // Returning false is what yields the "Command X not found" answers in the table test.
  if (call.command != "greet") return false;
  call.reply.resolve("hello");
  return true;
}

// The handler receives the part of the command after the pipe and always resolves with "ran".
Plugin recording_plugin(std::string name) {
  return Plugin{name, "", [name](Invoke& call, std::string_view command) {
                  g_plugin_calls.push_back(name + "|" + std::string(command));
                  call.reply.resolve("ran");
                }};
}

class AccessCheck : public ::testing::Test {
 protected:
  // The globals outlive each test, so they are reset here; "nope" is left unregistered.
  void SetUp() override {
    g_handled.clear();
    g_plugin_calls.clear();
    g_lock_to_probe = nullptr;
    g_lock_free_in_handler = false;
    plugins_ = {recording_plugin("shell"), recording_plugin("fs"), recording_plugin("dialog"),
                recording_plugin("store"), recording_plugin("window")};
  }

  // The table is rebuilt on every call, so edits a test makes to authority_ or channels_ apply to
  // the next send.
  std::shared_ptr<Outcome> send(const std::string& command, Arguments body = Arguments::object(),
                                CallingContext caller = {}) {
    auto out = std::make_shared<Outcome>();
    DispatchTable table{&plugins_, &host_handler, &authority_, lock_, &channels_, std::move(caller)};
    dispatch(table, Invoke{command, std::move(body), Reply(std::make_unique<RecordingSink>(out))});
    return out;
  }

  // Per these tests it grants no plug-in command and passes "greet" as a host command until
  // hasAppManifest is set.
  AccessAuthority authority_ = build_access_authority();
  std::mutex lock_;
  ChannelStore channels_;
  std::vector<Plugin> plugins_;
};

// Only the lowercase "plugin:" prefix marks a plug-in command, which is refused whatever follows,
// even an empty name or one without a pipe. "plugin" without the colon, and other letter cases,
// fall to the host handler as "not found".
TEST_F(AccessCheck, NamesAgainstTheAuthorityThatGrantsNothing) {
  enum Way { Refused, ToHandler };
  struct Row {
    const char* name;
    Way way;
    const char* error;  // null: answered with a value
  };
  const Row rows[] = {
      {"plugin:dialog|message", Refused, "Command plugin:dialog|message not allowed by ACL"},
      {"plugin:dialog|confirm", Refused, "Command plugin:dialog|confirm not allowed by ACL"},
      {"plugin:shell|open", Refused, "Command plugin:shell|open not allowed by ACL"},
      {"plugin:window|start_dragging", Refused, "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin:window|internal_toggle_maximize", Refused,
       "Command plugin:window|internal_toggle_maximize not allowed by ACL"},
      {"plugin:", Refused, "Command plugin: not allowed by ACL"},
      {"plugin:fs", Refused, "Command plugin:fs not allowed by ACL"},
      {"plugin:nope|x", Refused, "Command plugin:nope|x not allowed by ACL"},
      // One character short of the channel fetch, and one too many.
      {"plugin:tovrik-channel|get-dat", Refused, "Command plugin:tovrik-channel|get-dat not allowed by ACL"},
      {"plugin:tovrik-channel|get-datax", Refused, "Command plugin:tovrik-channel|get-datax not allowed by ACL"},
      {"plugin", ToHandler, "Command plugin not found"},
      {"PLUGIN:dialog|message", ToHandler, "Command PLUGIN:dialog|message not found"},
      {"Plugin:shell|open", ToHandler, "Command Plugin:shell|open not found"},
      {"get_system_info", ToHandler, "Command get_system_info not found"},
      {"greet", ToHandler, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Cleared per row so the final check sees only this row's call.
    g_handled.clear();
    auto out = send(row.name);
    EXPECT_EQ(out->answers, 1);
    if (row.error) {
      EXPECT_EQ(out->error, std::optional<std::string>(row.error));
    } else {
      EXPECT_EQ(out->value, Json("hello"));
    }
    EXPECT_EQ(g_handled, row.way == ToHandler ? std::vector<std::string>{row.name} : std::vector<std::string>{});
  }
  // Nothing refused ever reached a plug-in.
  EXPECT_TRUE(g_plugin_calls.empty());
}

TEST_F(AccessCheck, ChannelFetchPassesAndIsAnsweredByTheShell) {
  // The near-miss rows in the first test rely on this exact spelling.
  EXPECT_EQ(kChannelFetchCommand.size(), 30u);
  EXPECT_TRUE(kChannelFetchCommand.starts_with("plugin:"));

  const std::string fetch(kChannelFetchCommand);
  // Numeric and text ids both work, and each is named in the error.
  auto unknown = send(fetch, Arguments{{"id", 7}});
  EXPECT_EQ(unknown->error, std::optional<std::string>("channel 7 not found"));
  EXPECT_EQ(send(fetch, Arguments{{"id", "c-12"}})->error, std::optional<std::string>("channel c-12 not found"));
  // A missing id, a negative number, a null id and a non-object body all give one error.
  for (Arguments bad : {Arguments::object(), Arguments{{"id", -1}}, Arguments{{"id", nullptr}}, Arguments("7")}) {
    EXPECT_EQ(send(fetch, bad)->error, std::optional<std::string>("channel data fetch needs a channel id")) << bad;
  }

  // The data is stored under "42", found by the number 42, then gone for the text "42". So ids
  // match across number and text, and a fetch removes the entry.
  channels_.put("42", Json{{"rows", 3}});
  auto known = send(fetch, Arguments{{"id", 42}});
  EXPECT_EQ(known->value, (Json{{"rows", 3}}));
  EXPECT_FALSE(known->error.has_value());
  // Fetched data is gone.
  EXPECT_EQ(send(fetch, Arguments{{"id", "42"}})->error, std::optional<std::string>("channel 42 not found"));

  // The fetch is answered inside dispatch, never by the handler or a plug-in.
  EXPECT_TRUE(g_handled.empty());
  EXPECT_TRUE(g_plugin_calls.empty());
}

TEST_F(AccessCheck, ACatalogueEntryAloneGrantsNothing) {
  // "allow-message" is in the dialog default set, but no grant entry exists.
  ASSERT_NE(find_permission(*authority_.catalogue("dialog"), "allow-message"), nullptr);
  EXPECT_EQ(check_access(authority_, "plugin:dialog|message", {}), Access::Refused);
  // Host commands and the channel fetch get their own results with no grant at all.
  EXPECT_EQ(check_access(authority_, "greet", {}), Access::HostCommand);
  EXPECT_EQ(check_access(authority_, kChannelFetchCommand, {}), Access::ChannelFetch);
}

TEST_F(AccessCheck, GrantsReachThePluginAndDenialsWin) {
  // Fields follow the order in the GrantEntry test: windows, webviews, whether local pages count,
  // and remote origins. The default caller matches this entry.
  GrantEntry main_page{{"main"}, {"*"}, true, {}, std::nullopt};
  authority_.allowedCommands["plugin:dialog|message"].push_back(main_page);
  authority_.allowedCommands["plugin:shell|open"].push_back(main_page);
  // A wildcard denial beats the allow for the same command.
  authority_.deniedCommands["plugin:shell|open"].push_back(GrantEntry{{"*"}, {"*"}, true, {}, {}});

  auto granted = send("plugin:dialog|message");
  EXPECT_EQ(granted->value, Json("ran"));
  EXPECT_EQ(g_plugin_calls, std::vector<std::string>{"dialog|message"});

  EXPECT_EQ(send("plugin:shell|open")->error,
            std::optional<std::string>("Command plugin:shell|open not allowed by ACL"));

  CallingContext other_window;
  other_window.window = "settings";
  // "settings" is outside the grant's windows.
  EXPECT_EQ(send("plugin:dialog|message", Arguments::object(), other_window)->error,
            std::optional<std::string>("Command plugin:dialog|message not allowed by ACL"));

  CallingContext remote;
  remote.localOrigin = false;
  remote.origin = "https://example.com";
  // The grant covers local pages and names no origin.
  EXPECT_EQ(send("plugin:dialog|message", Arguments::object(), remote)->error,
            std::optional<std::string>("Command plugin:dialog|message not allowed by ACL"));
  EXPECT_EQ(g_plugin_calls.size(), 1u);
}

TEST_F(AccessCheck, GrantedCommandForAnUnregisteredPlugin) {
  authority_.allowedCommands["plugin:nope|x"].push_back(GrantEntry{{"*"}, {"*"}, true, {}, {}});
  // The check passes; dispatch then finds no plug-in named "nope" and rejects with its own text.
  EXPECT_EQ(send("plugin:nope|x")->error, std::optional<std::string>("plugin nope not found"));
  EXPECT_TRUE(g_plugin_calls.empty());
}

TEST_F(AccessCheck, WithAnAppManifestHostCommandsNeedAGrantToo) {
  // A host command now needs a grant too and is refused before the handler.
  authority_.hasAppManifest = true;
  EXPECT_EQ(send("greet")->error, std::optional<std::string>("Command greet not allowed by ACL"));
  EXPECT_TRUE(g_handled.empty());

  authority_.allowedCommands["greet"].push_back(GrantEntry{{"main"}, {"main"}, true, {}, {}});
  EXPECT_EQ(send("greet")->value, Json("hello"));
  EXPECT_EQ(g_handled, std::vector<std::string>{"greet"});
  // The channel fetch stays exempt.
  EXPECT_EQ(send(std::string(kChannelFetchCommand), Arguments{{"id", 1}})->error,
            std::optional<std::string>("channel 1 not found"));
}

TEST_F(AccessCheck, LockIsTakenForTheCheckAndReleasedBeforeTheHandler) {
  g_lock_to_probe = &lock_;
  // The probe shows lock_ was already released when the handler ran on this thread.
  send("greet");
  EXPECT_TRUE(g_lock_free_in_handler);

  // While someone else holds the lock, the check waits for it.
  std::unique_lock held(lock_);
  auto out = std::make_shared<Outcome>();
  std::thread caller([&] {
    DispatchTable table{&plugins_, &host_handler, &authority_, lock_};
    dispatch(table, Invoke{"plugin:shell|open", Arguments::object(), Reply(std::make_unique<RecordingSink>(out))});
  });
  // After the sleep, a count of 0 shows the other thread is still waiting on lock_.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(out->answers, 0);
  held.unlock();
  caller.join();
  EXPECT_EQ(out->error, std::optional<std::string>("Command plugin:shell|open not allowed by ACL"));
}

TEST(GrantEntry, MatchesWindowWebviewAndOrigin) {
  GrantEntry entry{{"main"}, {"main", "side"}, false, {"https://shop.example"}, std::nullopt};
  CallingContext local;
  EXPECT_FALSE(entry.matches(local));  // local pages not included
  CallingContext remote{"main", "side", false, "https://shop.example"};
  EXPECT_TRUE(entry.matches(remote));
  // Origins are compared whole, so a longer host that begins with the listed one fails.
  remote.origin = "https://shop.example.evil";
  EXPECT_FALSE(entry.matches(remote));
  CallingContext wrong_view{"main", "other", false, "https://shop.example"};
  // The window matches, but webview "other" is not listed.
  EXPECT_FALSE(entry.matches(wrong_view));
}

}  // namespace
}  // namespace tovrik::platform
