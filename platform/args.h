#pragma once
// Reads the named arguments of a page call. Every command reads its
// arguments through here, so the error texts are the same for all of them.
#include <string>
#include <string_view>

#include "platform/invoke.h"
#include "platform/result.h"

namespace tovrik::platform {

// Reads the member `key` of the call's argument object as text. Other
// members are ignored. `expected` names the accepted kind in the error
// ("a string", "a borrowed string"); only a JSON string is accepted.
//
// The error reads "invalid args `KEY` for command `COMMAND`: " + a detail
// saying whether the key was missing, the call carried raw bytes, or the
// member held another kind of value.
Result<std::string> read_text_argument(std::string_view command, std::string_view key, const InvokeBody& body,
                                       std::string_view expected);

// How an argument error describes the member found under the key when it is
// not of the expected kind. The member is one value of the call's argument
// document, so it has the document's type, `Arguments`: "null",
// "boolean `true`", "integer `5`", "floating point `2.5`", "string \"x\"",
// "sequence", "map".
std::string describe_json_value(const Arguments& member);

}  // namespace tovrik::platform
