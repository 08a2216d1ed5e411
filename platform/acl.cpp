#include "platform/acl.h"

namespace tovrik::platform {

Access check_access(const context::AccessAuthority&, std::string_view command) {
  if (!command.starts_with("plugin:")) return Access::HostCommand;
  if (command == kChannelFetchCommand) return Access::ChannelFetch;
  return Access::Refused;
}

std::string refused_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

}  // namespace tovrik::platform
