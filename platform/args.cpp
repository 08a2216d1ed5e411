/*
 * Reads one text argument from a page call, or builds an error whose wording is fixed here.
 * read_text_argument checks three things in turn: the body is not raw bytes, the argument object
 * holds the key, and the member is a JSON string. Each failure goes through argument_error, and
 * the wrong-kind case adds describe_json_value's account of the member it found.
 */
#include "platform/args.h"

#include <variant>

namespace tovrik::platform {
namespace {

std::string quote(std::string_view word) { return "`" + std::string(word) + "`"; }

Error argument_error(std::string_view command, std::string_view key, const std::string& detail) {
  return Error{"invalid args " + quote(key) + " for command " + quote(command) + ": " + detail};
}

}  // namespace

std::string describe_json_value(const Arguments& member) {
  switch (member.type()) {
    case Arguments::value_t::null:
      return "null";
    case Arguments::value_t::boolean:
      return "boolean " + quote(member.get<bool>() ? "true" : "false");
    case Arguments::value_t::number_integer:
    case Arguments::value_t::number_unsigned:
      return "integer " + quote(member.dump());
    case Arguments::value_t::number_float:
      return "floating point " + quote(member.dump());
    case Arguments::value_t::string:
      // dump gives the JSON form with quotes and escapes included; replace swaps invalid UTF-8 for
      // a replacement character instead of throwing, so the message can always be built.
      return "string " + member.dump(-1, ' ', false, Arguments::error_handler_t::replace);
    case Arguments::value_t::array:
      return "sequence";
    case Arguments::value_t::object:
      return "map";
    case Arguments::value_t::binary:
      return "byte array";
    case Arguments::value_t::discarded:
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
  const Arguments& args = std::get<Arguments>(body);
  const Arguments* member = nullptr;
  // A body that is not an object has no members, so an array or null is reported as a missing key,
  // not as a wrong type.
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
