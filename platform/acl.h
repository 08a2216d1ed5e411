#pragma once
// The access check that stands between a page call and the plug-ins.
#include <string>
#include <string_view>

#include "platform/permissions.h"

namespace tovrik::platform {

// Names that begin with this, exactly and in this letter case, are plug-in
// commands: "plugin:" + plug-in name + "|" + command.
inline constexpr std::string_view kPluginPrefix = "plugin:";

// The shell's own command that hands a page the data waiting on a channel.
// It passes the check whatever the authority grants.
inline constexpr std::string_view kChannelFetchCommand = "plugin:tovrik-channel|get-data";
static_assert(kChannelFetchCommand.size() == 30);

enum class Access {
  HostCommand,   // no plug-in prefix: goes to the invoke handler
  ChannelFetch,  // answered by the shell itself
  Allowed,       // a plug-in command the authority grants
  Refused,       // "Command <name> not allowed by ACL"
};

bool is_plugin_command(std::string_view command);

// Decides what happens to one command, the name exactly as the page sent it.
// Reads the authority without locking it: the caller holds the shell's lock.
Access check_access(const AccessAuthority& authority, std::string_view command,
                    const CallingContext& caller);

std::string refused_text(std::string_view command);

}  // namespace tovrik::platform
