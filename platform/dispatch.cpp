#include "platform/dispatch.h"

#include <glib.h>

#include "platform/acl.h"

namespace tovrik::platform {

namespace {

// The id of the channel whose data the page asks for: {"id": text or number}.
std::optional<std::string> channel_id(const InvokeBody& body) {
  const Arguments* args = std::get_if<Arguments>(&body);
  if (args == nullptr || !args->is_object()) return std::nullopt;
  auto id = args->find("id");
  if (id == args->end()) return std::nullopt;
  if (id->is_string()) return id->get<std::string>();
  if (id->is_number_unsigned()) return std::to_string(id->get<uint64_t>());
  if (id->is_number_integer() && id->get<int64_t>() >= 0) return std::to_string(id->get<int64_t>());
  return std::nullopt;
}

void fetch_channel_data(ChannelStore* channels, Invoke& call) {
  std::optional<std::string> id = channel_id(call.body);
  if (!id) {
    call.reply.reject("channel data fetch needs a channel id");
    return;
  }
  std::optional<Json> data = channels ? channels->take(*id) : std::nullopt;
  if (!data) {
    call.reply.reject("channel " + *id + " not found");
    return;
  }
  call.reply.resolve(std::move(*data));
}

}  // namespace

void ChannelStore::put(std::string id, Json data) {
  std::lock_guard guard(lock_);
  waiting_.insert_or_assign(std::move(id), std::move(data));
}

std::optional<Json> ChannelStore::take(std::string_view id) {
  std::lock_guard guard(lock_);
  auto it = waiting_.find(id);
  if (it == waiting_.end()) return std::nullopt;
  Json data = std::move(it->second);
  waiting_.erase(it);
  return data;
}

void dispatch(const DispatchTable& table, Invoke call) {
  Access access;
  {
    std::lock_guard guard(table.authority_lock);
    access = check_access(*table.authority, call.command, table.caller);
  }
  // The check comes before any plug-in lookup: a refused name never reaches one.
  switch (access) {
    case Access::Refused:
      call.reply.reject(refused_text(call.command));
      return;
    case Access::ChannelFetch:
      fetch_channel_data(table.channels, call);
      return;
    case Access::Allowed: {
      std::string_view rest = std::string_view(call.command).substr(kPluginPrefix.size());
      auto bar = rest.find('|');
      std::string_view name = rest.substr(0, bar);
      for (const auto& plugin : *table.plugins) {
        if (plugin.name == name && plugin.handle) {
          std::string_view command = bar == std::string_view::npos ? std::string_view{} : rest.substr(bar + 1);
          plugin.handle(call, command);
          return;
        }
      }
      call.reply.reject("plugin " + std::string(name) + " not found");
      return;
    }
    case Access::HostCommand:
      break;
  }
  if (!table.handler(call) && call.reply.pending()) {
    call.reply.reject("Command " + call.command + " not found");
  }
}

bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

namespace {

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
int escaped_unit(std::string_view text, size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    int h = g_ascii_xdigit_value(text[i]);
    if (h < 0) return -1;
    unit = unit * 16 + h;
  }
  return unit;
}

}  // namespace

std::string replace_lone_surrogates(std::string_view text) {
  // A page string may hold a lone UTF-16 surrogate, which JSON.stringify
  // writes as an escape that no UTF-8 JSON reader accepts. Such a call would
  // otherwise be dropped and its promise never settle; the replacement
  // character keeps it answerable, as the web view does for invalid text.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i++]);
      continue;
    }
    int unit = escaped_unit(text, i);
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      int next = escaped_unit(text, i + 6);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.append(text.substr(i, 12));
        i += 12;
      } else {
        out.append("\\ufffd");
        i += 6;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      out.append("\\ufffd");
      i += 6;
    } else {
      out.append(text.substr(i, 2));  // any other escape, "\\\\" included
      i += 2;
    }
  }
  return out;
}

namespace {

std::string too_deep_error() {
  return "the call is nested deeper than " + std::to_string(kMaxMessageDepth) + " levels";
}

// Whether no '[' or '{' outside a string opens a level past the limit. The
// parser can nest no deeper than the brackets it has read, so a text that
// passes needs no per-value depth callback, which costs more than the
// parsing of a short call itself. One pass, no copy.
bool within_depth(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxMessageDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

// Reads the JSON after the key. nlohmann's parser keeps its own stack on the
// heap; the callback stops building values past the depth limit, so nothing
// that follows recurses deeper than that either.
Result<Arguments> read_json(std::string_view text) {
  if (within_depth(text)) {
    try {
      return Arguments::parse(text);
    } catch (const Arguments::exception&) {
      // Read again below, for the same error text as any other.
    }
  }
  bool too_deep = false;
  Arguments::parser_callback_t limit = [&too_deep](int depth, Arguments::parse_event_t event, Arguments&) {
    if (event != Arguments::parse_event_t::object_start && event != Arguments::parse_event_t::array_start) {
      return true;
    }
    if (depth + 1 > kMaxMessageDepth) too_deep = true;
    return !too_deep;
  };
  try {
    Arguments document = Arguments::parse(text, limit);
    if (too_deep) return Error{too_deep_error()};
    return document;
  } catch (const Arguments::exception& error) {
    // "[json.exception.parse_error.101] parse error at ...": keep what follows the tag.
    std::string_view what = error.what();
    if (auto tag = what.find("] "); what.starts_with("[json.exception.") && tag != std::string_view::npos) {
      what.remove_prefix(tag + 2);
    }
    return Error{"the call is not valid JSON: " + std::string(what)};
  }
}

}  // namespace

std::optional<Result<BridgeMessage>> read_bridge_message(std::string_view text, std::string_view key) {
  if (key.empty() || text.size() < key.size() || !keys_equal(text.substr(0, key.size()), key)) return std::nullopt;
  text.remove_prefix(key.size());

  // Surrogate escapes are rare: only then is the text copied.
  bool escapes = text.find("\\ud") != std::string_view::npos || text.find("\\uD") != std::string_view::npos;
  Result<Arguments> read = escapes ? read_json(replace_lone_surrogates(text)) : read_json(text);
  if (!read) return Result<BridgeMessage>(read.error());
  Arguments& message = read.value();

  auto cmd = message.is_object() ? message.find("cmd") : message.end();
  if (!message.is_object() || cmd == message.end() || !cmd->is_string()) {
    return Result<BridgeMessage>(Error{std::string(kCommandNameError)});
  }
  BridgeMessage out{std::move(cmd->get_ref<std::string&>()), Arguments(nullptr)};
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    if (!bytes->is_string()) return Result<BridgeMessage>(Error{"the call's bytes must be base64 text"});
    gsize length = 0;
    guchar* raw = g_base64_decode(bytes->get_ref<const std::string&>().c_str(), &length);
    out.body = Bytes(raw, raw + length);
    g_free(raw);
  } else if (auto payload = message.find("payload"); payload != message.end()) {
    out.body = std::move(*payload);
  }
  return Result<BridgeMessage>(std::move(out));
}

std::string encode_answer(const Json& value) {
  // Written around the value's own text: no copy of the value into a wrapper object.
  std::string text = "{\"ok\":";
  text += value.dump(-1, ' ', false, Json::error_handler_t::replace);
  text += '}';
  return text;
}

std::string encode_error(std::string_view text) {
  return Json{{"err", std::string(text)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tovrik::platform
