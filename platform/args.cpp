#include "platform/args.h"

#include <variant>

namespace tovrik::platform {
namespace {

std::string quote(std::string_view word) { return "`" + std::string(word) + "`"; }

Error argument_error(std::string_view command, std::string_view key, const std::string& detail) {
  return Error{"invalid args " + quote(key) + " for command " + quote(command) + ": " + detail};
}

}  // namespace

std::string describe_json_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean " + quote(value.get<bool>() ? "true" : "false");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer " + quote(value.dump());
    case Json::value_t::number_float:
      return "floating point " + quote(value.dump());
    case Json::value_t::string:
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    case Json::value_t::discarded:
      break;
  }
  return "unit value";
}

Result<std::string> read_text_argument(std::string_view command, std::string_view key, const InvokeBody& body,
                                       std::string_view expected) {
  if (std::holds_alternative<Bytes>(body)) {
    return argument_error(command, key,
                          "command " + std::string(command) + " expected a value for key " + std::string(key) +
                              " but the IPC call used a bytes payload");
  }
  const Json& args = std::get<Json>(body);
  const Json* member = nullptr;
  if (args.is_object()) {
    if (auto found = args.find(key); found != args.end()) member = &*found;
  }
  if (member == nullptr) {
    return argument_error(command, key,
                          "command " + std::string(command) + " missing required key " + std::string(key));
  }
  if (!member->is_string()) {
    return argument_error(command, key,
                          "invalid type: " + describe_json_value(*member) + ", expected " + std::string(expected));
  }
  return member->get<std::string>();
}

}  // namespace tovrik::platform
