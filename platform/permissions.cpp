/*
 * Decides whether a calling context may run a command, using tables of grant and denial entries,
 * and looks up permission manifests and their entries by identifier. resolve_access checks the
 * denials first and then collects every allowed entry that matches the caller. The pointers it
 * returns point into allowedCommands, so they last only while that table is unchanged. Each lookup
 * returns null instead of throwing when nothing is found.
 */
#include "platform/permissions.h"

#include <algorithm>

namespace tovrik::platform {
namespace {

// "*" matches any label; an empty pattern list matches nothing, so an entry with no windows or no
// webviews never matches.
bool label_matches(const std::vector<std::string>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return p == "*" || p == label; });
}

bool any_matches(const CommandTable& table, std::string_view command, const CallingContext& caller) {
  auto it = table.find(command);
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const GrantEntry& entry) { return entry.matches(caller); });
}

}  // namespace

bool GrantEntry::matches(const CallingContext& caller) const {
  if (!label_matches(windows, caller.window) || !label_matches(webviews, caller.webview)) return false;
  // A local caller is decided by the local flag alone; only a remote caller's origin is compared,
  // as exact text against the list.
  if (caller.localOrigin) return local;
  return std::find(remoteOrigins.begin(), remoteOrigins.end(), caller.origin) != remoteOrigins.end();
}

std::optional<std::vector<const GrantEntry*>> AccessAuthority::resolve_access(std::string_view command,
                                                                              const CallingContext& caller) const {
  // A matching denial outweighs any grant.
  if (any_matches(deniedCommands, command, caller)) return std::nullopt;
  auto it = allowedCommands.find(command);
  if (it == allowedCommands.end()) return std::nullopt;
  std::vector<const GrantEntry*> granted;
  for (const auto& entry : it->second) {
    if (entry.matches(caller)) granted.push_back(&entry);
  }
  // No match gives nullopt rather than an empty list, so a present result always holds at least
  // one entry.
  if (granted.empty()) return std::nullopt;
  return granted;
}

const PermissionManifest* AccessAuthority::catalogue(std::string_view key) const {
  auto it = catalogues.find(key);
  return it == catalogues.end() ? nullptr : &it->second;
}

const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier) {
  auto it = manifest.permissions.find(identifier);
  return it == manifest.permissions.end() ? nullptr : &it->second;
}

const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier) {
  auto it = manifest.permissionSets.find(identifier);
  return it == manifest.permissionSets.end() ? nullptr : &it->second;
}

// "read_file" becomes "read-file".
std::string permission_suffix(std::string_view command) {
  std::string out(command);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

}  // namespace tovrik::platform
