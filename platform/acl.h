#pragma once
// The access check that stands between a page call and the plug-ins.
#include <string>
#include <string_view>

#include "context/permissions.h"

namespace tovrik::platform {

// The shell's own command that hands a page the data of an open channel.
inline constexpr std::string_view kChannelFetchCommand = "plugin:tovrik-channel|get-data";

enum class Access {
  HostCommand,   // no plug-in prefix: goes to the invoke handler unchecked
  ChannelFetch,  // answered by the shell itself
  Allowed,       // a plug-in command the authority grants
  Refused,       // "Command <name> not allowed by ACL"
};

Access check_access(const context::AccessAuthority& authority, std::string_view command);

std::string refused_text(std::string_view command);

}  // namespace tovrik::platform
