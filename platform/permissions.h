#pragma once
// Permission catalogues and the access authority.
//
// A catalogue says which plug-in commands exist under which permission
// identifiers; the authority is what the shell consults before it runs a
// command. Every ordered map here is a std::map keyed by std::string, which
// orders its keys byte by byte. An optional field that is absent is a state
// of its own, distinct from an empty value.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tovrik::platform {

// Keys in byte-wise order; looked up by string_view without a copy.
template <class T>
using OrderedMap = std::map<std::string, T, std::less<>>;

// One named grant or denial of commands. Command names are the part after
// "plugin:<name>|", with their underscores.
struct Permission {
  std::string identifier;
  std::vector<std::string> allowedCommands;
  std::vector<std::string> deniedCommands;
  std::optional<std::string> description;
  std::optional<std::vector<nlohmann::json>> allowedScopes;
  std::optional<std::vector<nlohmann::json>> deniedScopes;
  std::optional<std::vector<uint8_t>> platforms;
  std::optional<uint64_t> version;  // never 0 when present
};

// A named list of permissions. A member is an identifier of the same
// catalogue, or "<catalogue key>:<identifier>" for another catalogue.
struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // in their own order, not sorted
};

// One catalogue. The set named "default" lives only in defaultSet, never in
// permissionSets.
struct PermissionManifest {
  std::optional<PermissionSet> defaultSet;
  std::optional<nlohmann::json> scopeSchema;
  OrderedMap<Permission> permissions;
  OrderedMap<PermissionSet> permissionSets;
};

// Who sent a command: the window and web view it came from and the page
// address it was sent from.
struct CallingContext {
  std::string window = "main";
  std::string webview = "main";
  // True for a page served by the application itself; false for a remote page.
  bool localOrigin = true;
  std::string origin;  // the page address; read only for a remote page
};

// One grant (or, in the denied table, one denial) of a command to callers.
struct GrantEntry {
  std::vector<std::string> windows;        // window labels; "*" stands for any
  std::vector<std::string> webviews;       // web-view labels; "*" stands for any
  bool local = true;                       // matches the application's own pages
  std::vector<std::string> remoteOrigins;  // remote page origins it matches, exactly
  std::optional<std::string> scopeId;      // the resolved scope the command runs with

  bool matches(const CallingContext& caller) const;
};

using CommandTable = OrderedMap<std::vector<GrantEntry>>;

// Scope values resolved for a plug-in or a command, ready to be read by the
// plug-in when a command that passed the check runs.
struct ResolvedScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct ScopeTables {
  OrderedMap<ResolvedScope> commandScopes;                       // by scope id
  OrderedMap<ResolvedScope> globalScopes;                        // by plug-in name
  OrderedMap<std::vector<std::string>> commandScopeIds;          // command -> scope ids
  std::unordered_map<std::string, nlohmann::json> scopeObjects;  // objects made from resolved values
};

// The key reserved for a manifest of the application's own commands.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

struct AccessAuthority {
  OrderedMap<PermissionManifest> catalogues;
  CommandTable allowedCommands;  // keyed by the name as the page sends it
  CommandTable deniedCommands;
  ScopeTables scopes;
  bool hasAppManifest = false;

  // The grant entries that let this caller run the command, or nothing when
  // the command is denied to it or not granted to it. Not synchronised: the
  // shell holds its lock around the call.
  std::optional<std::vector<const GrantEntry*>> resolve_access(std::string_view command,
                                                               const CallingContext& caller) const;

  const PermissionManifest* catalogue(std::string_view key) const;
};

// Lookups inside one catalogue; null when absent.
const Permission* find_permission(const PermissionManifest& manifest, std::string_view identifier);
const PermissionSet* find_permission_set(const PermissionManifest& manifest, std::string_view identifier);

// The fourteen catalogues, in key order, under an authority that grants nothing.
AccessAuthority build_access_authority();

// The permission identifier suffix for a command: underscores become hyphens.
std::string permission_suffix(std::string_view command);

}  // namespace tovrik::platform
