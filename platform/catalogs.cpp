// The fourteen permission catalogues, kept as data: command lists from which
// the naming rule makes the permissions, default sets in their own order, and
// the few permissions and sets that the rule does not make.
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/permissions.h"
#include "platform/fatal.h"

namespace tovrik::platform {
namespace {

using Names = std::span<const std::string_view>;

// A catalogue whose permissions are exactly the two rule permissions of each
// command. Command lists are in byte order; default sets in their own order.
struct RuleCatalogue {
  // The catalogue's key in the authority; it is also the catalogue name that fatal_stop reports if
  // one of its identifiers is filed twice.
  std::string_view key;
  // Walked in the order given, each command filing its allow permission and then its deny
  // permission; the list itself is not kept in the manifest.
  Names commands;
  // Copied as given into the set named default; the names are plain strings, and nothing here
  // checks that each one matches a permission the commands made.
  Names defaults;
};

// clang-format off
// ---- the core's plug-ins -------------------------------------------------

constexpr std::string_view kAppCommands[] = {
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers", "identifier", "name",
    "register_listener", "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
    "shell_version", "version"};
// "shell_version" answers the version of the application shell itself.
constexpr std::string_view kAppDefaults[] = {
    "allow-version", "allow-name", "allow-shell-version", "allow-identifier", "allow-bundle-type",
    "allow-register-listener", "allow-remove-listener"};

constexpr std::string_view kEventCommands[] = {"emit", "emit_to", "listen", "unlisten"};
// The default keeps its own order, with listen first, not the byte order of the command list.
constexpr std::string_view kEventDefaults[] = {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"};

constexpr std::string_view kImageCommands[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kImageDefaults[] = {
    "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"};

// Twenty-two commands and twenty-two default names: the menu default is as long as the command
// list.
constexpr std::string_view kMenuCommands[] = {
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup", "prepend",
    "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
    "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon", "set_text", "text"};
constexpr std::string_view kMenuDefaults[] = {
    "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at", "allow-items",
    "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
    "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
    "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked",
    "allow-set-icon"};

constexpr std::string_view kPathCommands[] = {
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kPathDefaults[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
    "allow-basename", "allow-is-absolute"};

constexpr std::string_view kResourcesCommands[] = {"close"};
constexpr std::string_view kResourcesDefaults[] = {"allow-close"};

constexpr std::string_view kTrayCommands[] = {
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu", "set_show_menu_on_left_click",
    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"};
constexpr std::string_view kTrayDefaults[] = {
    "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu", "allow-set-tooltip",
    "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-as-template",
    "allow-set-show-menu-on-left-click"};

constexpr std::string_view kWebviewCommands[] = {
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize", "set_webview_background_color",
    "set_webview_focus", "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
    "webview_hide", "webview_position", "webview_show", "webview_size"};
// Four names: layout reads and the devtools toggle. Creating, closing and moving webviews are not
// in it.
constexpr std::string_view kWebviewDefaults[] = {
    "allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"};

constexpr std::string_view kWindowCommands[] = {
    "available_monitors", "center", "close", "create", "current_monitor", "cursor_position", "destroy",
    "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
    "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
    "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor", "set_always_on_bottom",
    "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label", "set_closable",
    "set_content_protected", "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
    "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
    "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
    "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen",
    "set_size", "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
    "set_visible_on_all_workspaces", "show", "start_dragging", "start_resize_dragging", "theme", "title",
    "toggle_maximize", "unmaximize", "unminimize"};
// Only state reads, plus the title bar's maximise toggle.
constexpr std::string_view kWindowDefaults[] = {
    "allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position", "allow-inner-size",
    "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized", "allow-is-focused",
    "allow-is-decorated", "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable",
    "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
    "allow-is-always-on-top", "allow-internal-toggle-maximize"};

// The umbrella's default set names the core's default sets, in this order.
constexpr std::string_view kCoreDefaults[] = {
    "core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
    "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"};

// ---- the registered plug-ins ---------------------------------------------

constexpr std::string_view kDialogCommands[] = {"message", "open", "save"};
// Dialog's default order is message, save, open, unlike the order of the command list.
constexpr std::string_view kDialogDefaults[] = {"allow-message", "allow-save", "allow-open"};
// The page's alert and confirm are shown through "message"; these name it too.
constexpr std::string_view kDialogMessageAliases[] = {"ask", "confirm"};

constexpr std::string_view kShellCommands[] = {"execute", "kill", "open", "spawn", "stdin_write"};
// Only allow-open is here; execute, kill, spawn and stdin_write get rule permissions but stay
// outside the default.
constexpr std::string_view kShellDefaults[] = {"allow-open"};

constexpr std::string_view kStoreCommands[] = {
    "clear", "delete", "entries", "get", "get_store", "has", "keys", "length", "load", "reload", "reset", "save", "set",
    "values"};
// Fourteen names against fourteen store commands.
constexpr std::string_view kStoreDefaults[] = {
    "allow-load", "allow-get-store", "allow-set", "allow-get", "allow-has", "allow-delete", "allow-clear",
    "allow-reset", "allow-keys", "allow-values", "allow-entries", "allow-length", "allow-reload", "allow-save"};

// ---- the file system -----------------------------------------------------

constexpr std::string_view kFsCommands[] = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read", "read_dir", "read_file",
    "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "remove", "rename", "seek", "size",
    "start_accessing_security_scoped_resource", "stat", "stop_accessing_security_scoped_resource", "truncate",
    "unwatch", "watch", "write", "write_file", "write_text_file"};

// Rule allow permissions that carry commands beside their own.
struct Widened {
  // Names a permission that add_rule_permissions has already filed; fs_catalogue finds it by this
  // identifier.
  std::string_view identifier;
  // Appended after the permission's existing allowed commands.
  Names extra;
};
constexpr std::string_view kReadLinesExtra[] = {"read_text_file_lines_next"};
constexpr std::string_view kWriteFileExtra[] = {"open", "write"};
// Both identifiers must come out of kFsCommands under the naming rule, because fs_catalogue
// dereferences the lookup without testing it.
constexpr Widened kFsWidened[] = {{"allow-read-text-file-lines", kReadLinesExtra},
                                  {"allow-write-file", kWriteFileExtra}};

// A named fs permission with a fixed allowed list and nothing denied, filed beside the rule
// permissions rather than made by the rule.
struct Group {
  std::string_view identifier;
  // Command names as written; in two lists the last entry is a scope permission name stored among
  // them.
  Names allowed;
};
// read-all is read-files plus read_dir, watch and unwatch.
constexpr std::string_view kReadAll[] = {
    "read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines", "read_text_file_lines_next",
    "seek", "stat", "lstat", "fstat", "exists", "watch", "unwatch"};
constexpr std::string_view kReadDirs[] = {"read_dir", "stat", "lstat", "fstat", "exists"};
constexpr std::string_view kReadFiles[] = {
    "read_file", "read", "open", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "seek", "stat",
    "lstat", "fstat", "exists"};
// read-meta is the only group that carries size; read-all does not include it.
constexpr std::string_view kReadMeta[] = {"read_dir", "stat", "lstat", "fstat", "exists", "size"};
constexpr std::string_view kWriteAll[] = {
    "mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
    "write_text_file"};
// write-files is write-all without mkdir.
constexpr std::string_view kWriteFiles[] = {
    "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file", "write_text_file"};
// The last entry of these two names a scope permission, carried as a command.
constexpr std::string_view kCreateAppDirs[] = {"mkdir", "scope-app-index"};
// Six commands, then the recursive scope of the combined app base, which add_scope_permissions
// makes.
constexpr std::string_view kReadAppDirs[] = {
    "read_dir", "read_file", "read_text_file", "read_text_file_lines", "read_text_file_lines_next", "exists",
    "scope-app-recursive"};
// None of these identifiers starts with allow-, deny- or scope-, so none can meet a rule or scope
// permission's identifier in file.
constexpr Group kFsGroups[] = {{"read-all", kReadAll},
                               {"read-dirs", kReadDirs},
                               {"read-files", kReadFiles},
                               {"read-meta", kReadMeta},
                               {"write-all", kWriteAll},
                               {"write-files", kWriteFiles},
                               {"create-app-specific-dirs", kCreateAppDirs},
                               {"read-app-specific-dirs-recursive", kReadAppDirs}};

// Allow and deny nothing; "deny-default" groups the last two.
constexpr std::string_view kFsEmpty[] = {"scope", "deny-webview-data-linux", "deny-webview-data-windows"};
// Both members are empty permissions, so the deny-default set by itself allows and denies no
// command.
constexpr std::string_view kFsDenyDefault[] = {"deny-webview-data-linux", "deny-webview-data-windows"};

// The default set gives mkdir with the app index scope and recursive reads over the app folders,
// through the two groups whose lists end in scope names.
constexpr std::string_view kFsDefaults[] = {
    "create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"};

// "app" stands for the application folders, in this order; each other base
// name is one folder, named by "$" and the name in capitals.
constexpr std::string_view kAppFolders[] = {"appconfig", "appdata", "applocaldata", "appcache", "applog"};
// Twenty-four base names. The five app folders appear here again, so each also gets scopes and
// sets of its own beside the combined app base.
constexpr std::string_view kFsFolders[] = {
    "appcache", "appconfig", "appdata", "applocaldata", "applog", "audio", "cache", "config", "data", "desktop",
    "document", "download", "exe", "font", "home", "localdata", "log", "picture", "public", "resource", "runtime",
    "temp", "template", "video"};

// Each base name B has six sets: a group permission, then a scope permission.
struct SetRule {
  // Appended to allow- and the base: for example, base temp and -read-recursive give
  // allow-temp-read-recursive.
  std::string_view suffix;   // "allow-" + B + suffix
  // The set's first member, naming the group that supplies the commands.
  std::string_view group;
  // Appended to scope- and the base; an empty value picks the plain scope, whose patterns cover
  // the folder and its direct children.
  std::string_view scope;    // "scope-" + B + scope
};
// The two meta sets pair read-meta with the index scope or the recursive one; the read and write
// sets pair their group with the plain or recursive scope. So allow-download-meta is {read-meta,
// scope-download-index}.
constexpr SetRule kFsSetRules[] = {
    {"-meta", "read-meta", "-index"},   {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},          {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},        {"-write-recursive", "write-all", "-recursive"}};

// clang-format on

// ---- making the records --------------------------------------------------

std::vector<std::string> texts(Names names) { return {names.begin(), names.end()}; }

// Aggregate order: identifier, an empty string for the second field, then the members in the order
// given.
PermissionSet make_set(std::string identifier, std::vector<std::string> members) {
  return PermissionSet{std::move(identifier), std::string(), std::move(members)};
}

// Fields not named here keep their defaults; only add_scope_permissions fills allowedScopes
// afterwards.
Permission make_permission(std::string identifier, std::vector<std::string> allowed, std::vector<std::string> denied) {
  Permission p;
  p.identifier = std::move(identifier);
  p.allowedCommands = std::move(allowed);
  p.deniedCommands = std::move(denied);
  return p;
}

// Each record is filed under its own copy of its identifier. The data holds
// no key twice; a repeat would be a broken build, not something to paper over.
template <class Record>
Record& file(OrderedMap<Record>& map, std::string_view catalogue, Record record) {
  // The key is copied before the record is moved into the map, since after the move
  // record.identifier can no longer be read.
  std::string key = record.identifier;
  auto [it, inserted] = map.try_emplace(std::move(key), std::move(record));
  if (!inserted) {
    // Names both the repeated identifier and the catalogue, e.g. "identifier read-all appears
    // twice in catalogue fs".
    fatal_stop("identifier " + it->first + " appears twice in catalogue " + std::string(catalogue));
  }
  return it->second;
}

void add_rule_permissions(PermissionManifest& m, std::string_view key, Names commands) {
  for (std::string_view command : commands) {
    std::string suffix = permission_suffix(command);
    // The allow permission lists the command as its only allowed command and the deny permission
    // lists it as its only denied one; allow is filed first.
    file(m.permissions, key, make_permission("allow-" + suffix, {std::string(command)}, {}));
    file(m.permissions, key, make_permission("deny-" + suffix, {}, {std::string(command)}));
  }
}

// Files the default set and the rule permissions only; it adds nothing to permissionSets.
PermissionManifest rule_catalogue(const RuleCatalogue& data) {
  PermissionManifest m;
  m.defaultSet = make_set("default", texts(data.defaults));
  add_rule_permissions(m, data.key, data.commands);
  return m;
}

// Holds no permissions, only a default set of core:<name>:default references to the default sets
// of the nine core catalogues.
PermissionManifest core_umbrella() {
  PermissionManifest m;
  m.defaultSet = make_set("default", texts(kCoreDefaults));
  return m;
}

PermissionManifest dialog_catalogue() {
  PermissionManifest m = rule_catalogue({"dialog", kDialogCommands, kDialogDefaults});
  // ask and confirm each get an allow and a deny that carry the message command, filed after the
  // rule permissions of message, open and save.
  for (std::string_view alias : kDialogMessageAliases) {
    file(m.permissions, "dialog", make_permission("allow-" + std::string(alias), {"message"}, {}));
    file(m.permissions, "dialog", make_permission("deny-" + std::string(alias), {}, {"message"}));
  }
  return m;
}

nlohmann::json scope_value(std::string pattern) {
  nlohmann::json value = nlohmann::json::object();
  value.emplace("path", std::move(pattern));
  return value;
}

std::string folder_variable(std::string_view folder) {
  std::string v = "$";
  // Upper-cases the ASCII letters a to z only, without any locale: appcache gives $APPCACHE, and
  // digits or symbols pass through unchanged.
  for (char c : folder) v += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return v;
}

// The three scope permissions of one base name over its folders.
void add_scope_permissions(PermissionManifest& m, std::string_view base, Names folders) {
  std::vector<nlohmann::json> plain, index, recursive;
  for (std::string_view folder : folders) {
    std::string v = folder_variable(folder);
    plain.push_back(scope_value(v));
    plain.push_back(scope_value(v + "/*"));
    index.push_back(scope_value(v));
    recursive.push_back(scope_value(v));
    recursive.push_back(scope_value(v + "/**"));
  }
  std::string name = "scope-" + std::string(base);
  // The three identifiers are scope-B, scope-B-index and scope-B-recursive; each is filed under
  // the fs catalogue as a permission with scopes but no commands.
  std::pair<std::string, std::vector<nlohmann::json>> made[] = {
      {name, std::move(plain)}, {name + "-index", std::move(index)}, {name + "-recursive", std::move(recursive)}};
  for (auto& [identifier, values] : made) {
    // The identifier and the scope list are moved out of made, which is not read again.
    Permission p = make_permission(std::move(identifier), {}, {});
    p.allowedScopes = std::move(values);
    file(m.permissions, "fs", std::move(p));
  }
}

void add_scope_sets(PermissionManifest& m, std::string_view base) {
  for (const SetRule& rule : kFsSetRules) {
    std::string id = "allow-" + std::string(base) + std::string(rule.suffix);
    std::string scope = "scope-" + std::string(base) + std::string(rule.scope);
    // Each set has exactly two members, the group and then the scope: base home with -write gives
    // allow-home-write = {write-all, scope-home}.
    file(m.permissionSets, "fs", make_set(std::move(id), {std::string(rule.group), std::move(scope)}));
  }
}

// Order matters in one place: the rule permissions must be filed before the widening loop, which
// looks them up by identifier.
PermissionManifest fs_catalogue() {
  PermissionManifest m;
  m.defaultSet = make_set("default", texts(kFsDefaults));

  add_rule_permissions(m, "fs", kFsCommands);
  for (const Widened& w : kFsWidened) {
    // For allow-write-file this adds open and write after its own command.
    auto& allowed = m.permissions.find(w.identifier)->second.allowedCommands;
    allowed.insert(allowed.end(), w.extra.begin(), w.extra.end());
  }
  for (const Group& g : kFsGroups) {
    file(m.permissions, "fs", make_permission(std::string(g.identifier), texts(g.allowed), {}));
  }
  // Permissions with empty allowed and denied lists: scope and the two webview-data denies.
  for (std::string_view id : kFsEmpty) file(m.permissions, "fs", make_permission(std::string(id), {}, {}));

  // The combined base app takes the five application folders in kAppFolders order, appconfig
  // first, into one set of scopes.
  add_scope_permissions(m, "app", kAppFolders);
  add_scope_sets(m, "app");
  for (std::string_view folder : kFsFolders) {
    // A one-element span over the loop variable, used before the next iteration, so scope-appdata
    // covers only $APPDATA.
    add_scope_permissions(m, folder, std::span(&folder, 1));
    add_scope_sets(m, folder);
  }
  file(m.permissionSets, "fs", make_set("deny-default", texts(kFsDenyDefault)));
  return m;
}

void add_catalogue(AccessAuthority& authority, std::string_view key, PermissionManifest manifest) {
  // A second catalogue under the same key goes to fatal_stop, with the key in the message.
  auto [it, inserted] = authority.catalogues.try_emplace(std::string(key), std::move(manifest));
  if (!inserted) fatal_stop("catalogue " + it->first + " appears twice");
}

}  // namespace

// Fourteen catalogues in all: the core umbrella, the nine core ones from kCore, then dialog, fs,
// shell and store.
AccessAuthority build_access_authority() {
  AccessAuthority authority;
  constexpr RuleCatalogue kCore[] = {
      {"core:app", kAppCommands, kAppDefaults},          {"core:event", kEventCommands, kEventDefaults},
      {"core:image", kImageCommands, kImageDefaults},    {"core:menu", kMenuCommands, kMenuDefaults},
      {"core:path", kPathCommands, kPathDefaults},       {"core:resources", kResourcesCommands, kResourcesDefaults},
      {"core:tray", kTrayCommands, kTrayDefaults},       {"core:webview", kWebviewCommands, kWebviewDefaults},
      {"core:window", kWindowCommands, kWindowDefaults},
  };
  // In key order.
  add_catalogue(authority, "core", core_umbrella());
  // Keys are in the colon form, such as core:window, and each is also passed to file as the
  // catalogue name for duplicate reports.
  for (const RuleCatalogue& c : kCore) add_catalogue(authority, c.key, rule_catalogue(c));
  add_catalogue(authority, "dialog", dialog_catalogue());
  add_catalogue(authority, "fs", fs_catalogue());
  add_catalogue(authority, "shell", rule_catalogue({"shell", kShellCommands, kShellDefaults}));
  // shell and store are plain rule catalogues, with no aliases, groups or scopes.
  add_catalogue(authority, "store", rule_catalogue({"store", kStoreCommands, kStoreDefaults}));
  // Nothing is granted: the command and scope tables stay empty, and there is
  // no manifest for the application's own commands.
  return authority;
}

}  // namespace tovrik::platform
