#pragma once
// Routes one authenticated page call: host commands to the invoke handler,
// plug-in commands through the access check to their plug-in.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/permissions.h"
#include "platform/builder.h"
#include "platform/invoke.h"
#include "platform/result.h"

namespace tovrik::platform {

// Data the shell holds for the page under a channel id until the page
// fetches it; a fetch takes it. Safe to use from any thread.
class ChannelStore {
 public:
  void put(std::string id, Json data);
  std::optional<Json> take(std::string_view id);

 private:
  std::mutex lock_;
  std::map<std::string, Json, std::less<>> waiting_;
};

struct DispatchTable {
  const std::vector<Plugin>* plugins;
  InvokeHandler handler;
  const AccessAuthority* authority;
  // The shell's lock over the authority, held for each lookup only.
  std::mutex& authority_lock;
  // Channels the shell has opened for the page; null when it has none.
  ChannelStore* channels = nullptr;
  // Who sent the call; by default the main window's page.
  CallingContext caller = {};
};

void dispatch(const DispatchTable& table, Invoke call);

// A call as the page's bridge script posts it: the per-start key, then a
// JSON object {"cmd": name, "payload": arguments} or {"cmd": name, "bytes":
// base64 text}.
struct BridgeMessage {
  std::string command;
  InvokeBody body;
};

// How deeply a message may nest, the outer object included.
inline constexpr int kMaxMessageDepth = 128;

// How a keyed call whose command name is not text is rejected (the page's
// bridge script refuses such a call itself, with the same text).
inline constexpr std::string_view kCommandNameError = "the command name must be a string";
// The page's bridge rejects a call with this when its arguments cannot be
// read or written as JSON.
inline constexpr std::string_view kArgumentsError = "the arguments cannot be written as JSON";

// Reads one posted message text. The key is compared first, in constant
// time, against the start of the text, before anything else is read:
// nothing means the message lacks the key and must be dropped unanswered.
// An error means the key matched but the call cannot be read; its text is
// the rejection. Time is linear in the text (objects add a logarithmic
// factor per member) and nothing recurses on the thread's stack.
std::optional<Result<BridgeMessage>> read_bridge_message(std::string_view text, std::string_view key);

// Lone UTF-16 surrogate escapes become U+FFFD escapes; pairs stay.
std::string replace_lone_surrogates(std::string_view json_text);

// Compares without an early exit, so timing says nothing about the key.
bool keys_equal(std::string_view a, std::string_view b);

// The answer text that the page script decodes: {"ok":value} or {"err":text}.
std::string encode_answer(const Json& value);
std::string encode_error(std::string_view text);

}  // namespace tovrik::platform
