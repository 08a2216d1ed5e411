#include "platform/acl.h"

namespace tovrik::platform {

bool is_plugin_command(std::string_view command) { return command.starts_with(kPluginPrefix); }

Access check_access(const AccessAuthority& authority, std::string_view command,
                    const CallingContext& caller) {
  const bool plugin = is_plugin_command(command);
  // Without a manifest of its own commands the application leaves them
  // unchecked; with one, they are held to the same tables as plug-ins.
  if (!plugin && !authority.hasAppManifest) return Access::HostCommand;
  if (command == kChannelFetchCommand) return Access::ChannelFetch;
  if (!authority.resolve_access(command, caller)) return Access::Refused;
  return plugin ? Access::Allowed : Access::HostCommand;
}

std::string refused_text(std::string_view command) { return "Command " + std::string(command) + " not allowed by ACL"; }

}  // namespace tovrik::platform
