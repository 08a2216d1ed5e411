// The permission catalogues as the context carries them.
#include "platform/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovrik::platform {
namespace {

using Strings = std::vector<std::string>;

class CatalogueTest : public ::testing::Test {
 protected:
  // Built once for the whole suite and only read by the tests; TearDownTestSuite frees it.
  static void SetUpTestSuite() { authority_ = new AccessAuthority(build_access_authority()); }
  static void TearDownTestSuite() { delete authority_; }

  // Throws instead of returning null, so a missing catalogue ends the test with a reported
  // exception rather than a null dereference.
  static const PermissionManifest& catalogue(std::string_view key) {
    const PermissionManifest* m = authority_->catalogue(key);
    if (m == nullptr) throw std::runtime_error("no catalogue " + std::string(key));
    return *m;
  }
  // Same for a permission missing from an existing catalogue; the message names both identifier
  // and catalogue.
  static const Permission& permission(std::string_view key, std::string_view id) {
    const Permission* p = find_permission(catalogue(key), id);
    if (p == nullptr) throw std::runtime_error("no permission " + std::string(id) + " in " + std::string(key));
    return *p;
  }

  static AccessAuthority* authority_;
};
AccessAuthority* CatalogueTest::authority_ = nullptr;

// ---- the catalogues, written out from their description -------------------
//
// Each catalogue's commands (in byte order) and its default set (in its own
// order). Every command C has "allow-" + C' allowing [C] and "deny-" + C'
// denying [C], C' being C with hyphens for underscores. The name of the
// shell-version command in "core:app" is ours to choose: "shell_version".
struct CatalogueRow {
  // Catalogue key as the authority names it.
  const char* key;
  // Space-separated command names; "" gives none, as for "core", whose defaults name other
  // catalogues' default sets.
  const char* commands;
  // Space-separated members of the catalogue's "default" set, in the order the set must hold them.
  const char* defaults;
};
// clang-format off
const CatalogueRow kCatalogues[] = {
    {"core",
     "",
     "core:path:default core:event:default core:window:default core:webview:default core:app:default "
     "core:image:default core:resources:default core:menu:default core:tray:default"},
    {"core:app",
     "app_hide app_show bundle_type default_window_icon fetch_data_store_identifiers identifier name "
     "register_listener remove_data_store remove_listener set_app_theme set_dock_visibility shell_version "
     "version",
     "allow-version allow-name allow-shell-version allow-identifier allow-bundle-type "
     "allow-register-listener allow-remove-listener"},
    {"core:event",
     "emit emit_to listen unlisten",
     "allow-listen allow-unlisten allow-emit allow-emit-to"},
    {"core:image",
     "from_bytes from_path new rgba size",
     "allow-new allow-from-bytes allow-from-path allow-rgba allow-size"},
    {"core:menu",
     "append create_default get insert is_checked is_enabled items new popup prepend remove remove_at "
     "set_accelerator set_as_app_menu set_as_help_menu_for_nsapp set_as_window_menu "
     "set_as_windows_menu_for_nsapp set_checked set_enabled set_icon set_text text",
     "allow-new allow-append allow-prepend allow-insert allow-remove allow-remove-at allow-items allow-get "
     "allow-popup allow-create-default allow-set-as-app-menu allow-set-as-window-menu allow-text "
     "allow-set-text allow-is-enabled allow-set-enabled allow-set-accelerator "
     "allow-set-as-windows-menu-for-nsapp allow-set-as-help-menu-for-nsapp allow-is-checked "
     "allow-set-checked allow-set-icon"},
    {"core:path",
     "basename dirname extname is_absolute join normalize resolve resolve_directory",
     "allow-resolve-directory allow-resolve allow-normalize allow-join allow-dirname allow-extname "
     "allow-basename allow-is-absolute"},
    {"core:resources",
     "close",
     "allow-close"},
    {"core:tray",
     "get_by_id new remove_by_id set_icon set_icon_as_template set_menu set_show_menu_on_left_click "
     "set_temp_dir_path set_title set_tooltip set_visible",
     "allow-new allow-get-by-id allow-remove-by-id allow-set-icon allow-set-menu allow-set-tooltip "
     "allow-set-title allow-set-visible allow-set-temp-dir-path allow-set-icon-as-template "
     "allow-set-show-menu-on-left-click"},
    {"core:webview",
     "clear_all_browsing_data create_webview create_webview_window get_all_webviews "
     "internal_toggle_devtools print reparent set_webview_auto_resize set_webview_background_color "
     "set_webview_focus set_webview_position set_webview_size set_webview_zoom webview_close webview_hide "
     "webview_position webview_show webview_size",
     "allow-get-all-webviews allow-webview-position allow-webview-size allow-internal-toggle-devtools"},
    {"core:window",
     "available_monitors center close create current_monitor cursor_position destroy get_all_windows hide "
     "inner_position inner_size internal_toggle_maximize is_always_on_top is_closable is_decorated "
     "is_enabled is_focused is_fullscreen is_maximizable is_maximized is_minimizable is_minimized "
     "is_resizable is_visible maximize minimize monitor_from_point outer_position outer_size "
     "primary_monitor request_user_attention scale_factor set_always_on_bottom set_always_on_top "
     "set_background_color set_badge_count set_badge_label set_closable set_content_protected "
     "set_cursor_grab set_cursor_icon set_cursor_position set_cursor_visible set_decorations set_effects "
     "set_enabled set_focus set_focusable set_fullscreen set_icon set_ignore_cursor_events set_max_size "
     "set_maximizable set_min_size set_minimizable set_overlay_icon set_position set_progress_bar "
     "set_resizable set_shadow set_simple_fullscreen set_size set_size_constraints set_skip_taskbar "
     "set_theme set_title set_title_bar_style set_visible_on_all_workspaces show start_dragging "
     "start_resize_dragging theme title toggle_maximize unmaximize unminimize",
     "allow-get-all-windows allow-scale-factor allow-inner-position allow-outer-position allow-inner-size "
     "allow-outer-size allow-is-fullscreen allow-is-minimized allow-is-maximized allow-is-focused "
     "allow-is-decorated allow-is-resizable allow-is-maximizable allow-is-minimizable allow-is-closable "
     "allow-is-visible allow-is-enabled allow-title allow-current-monitor allow-primary-monitor "
     "allow-monitor-from-point allow-available-monitors allow-cursor-position allow-theme "
     "allow-is-always-on-top allow-internal-toggle-maximize"},
    {"dialog",
     "message open save",
     "allow-message allow-save allow-open"},
    {"fs",
     "copy_file create exists fstat ftruncate lstat mkdir open read read_dir read_file read_text_file "
     "read_text_file_lines read_text_file_lines_next remove rename seek size "
     "start_accessing_security_scoped_resource stat stop_accessing_security_scoped_resource truncate "
     "unwatch watch write write_file write_text_file",
     "create-app-specific-dirs read-app-specific-dirs-recursive deny-default"},
    {"shell",
     "execute kill open spawn stdin_write",
     "allow-open"},
    {"store",
     "clear delete entries get get_store has keys length load reload reset save set values",
     "allow-load allow-get-store allow-set allow-get allow-has allow-delete allow-clear allow-reset "
     "allow-keys allow-values allow-entries allow-length allow-reload allow-save"},
};

// Permissions outside the naming rule, and the two allow permissions that
// carry more than the rule gives (these rows take the rule's place).
struct PermissionRow {
  const char* key;
  const char* id;
  const char* allowed;
  const char* denied;
};
// expected_records writes these after the naming-rule records, so an id both produce is
// overwritten by its row: fs's "allow-read-text-file-lines" would allow only read_text_file_lines
// by the rule, but this row also allows read_text_file_lines_next. Entries such as
// "scope-app-index" in an allowed list are kept as written.
const PermissionRow kOtherPermissions[] = {
    {"dialog", "allow-ask", "message", ""},
    {"dialog", "allow-confirm", "message", ""},
    {"dialog", "deny-ask", "", "message"},
    {"dialog", "deny-confirm", "", "message"},
    {"fs", "allow-read-text-file-lines", "read_text_file_lines read_text_file_lines_next", ""},
    {"fs", "allow-write-file", "write_file open write", ""},
    {"fs", "read-all",
     "read_dir read_file read open read_text_file read_text_file_lines read_text_file_lines_next seek stat "
     "lstat fstat exists watch unwatch", ""},
    {"fs", "read-dirs", "read_dir stat lstat fstat exists", ""},
    {"fs", "read-files",
     "read_file read open read_text_file read_text_file_lines read_text_file_lines_next seek stat lstat "
     "fstat exists", ""},
    {"fs", "read-meta", "read_dir stat lstat fstat exists size", ""},
    {"fs", "write-all",
     "mkdir create copy_file remove rename truncate ftruncate write write_file write_text_file", ""},
    {"fs", "write-files", "create copy_file remove rename truncate ftruncate write write_file write_text_file", ""},
    {"fs", "create-app-specific-dirs", "mkdir scope-app-index", ""},
    {"fs", "read-app-specific-dirs-recursive",
     "read_dir read_file read_text_file read_text_file_lines read_text_file_lines_next exists "
     "scope-app-recursive", ""},
    {"fs", "scope", "", ""},
    {"fs", "deny-webview-data-linux", "", ""},
    {"fs", "deny-webview-data-windows", "", ""},
};

// The file system's base names and the folder variables each stands for.
struct FolderRow {
  const char* base;
  const char* variables;
};
// "app" stands for five folder variables, every other base for one.
const FolderRow kFsFolders[] = {
    {"app", "$APPCONFIG $APPDATA $APPLOCALDATA $APPCACHE $APPLOG"},
    {"appcache", "$APPCACHE"}, {"appconfig", "$APPCONFIG"}, {"appdata", "$APPDATA"}, {"applocaldata", "$APPLOCALDATA"},
    {"applog", "$APPLOG"}, {"audio", "$AUDIO"}, {"cache", "$CACHE"}, {"config", "$CONFIG"},
    {"data", "$DATA"}, {"desktop", "$DESKTOP"}, {"document", "$DOCUMENT"}, {"download", "$DOWNLOAD"},
    {"exe", "$EXE"}, {"font", "$FONT"}, {"home", "$HOME"}, {"localdata", "$LOCALDATA"},
    {"log", "$LOG"}, {"picture", "$PICTURE"}, {"public", "$PUBLIC"}, {"resource", "$RESOURCE"},
    {"runtime", "$RUNTIME"}, {"temp", "$TEMP"}, {"template", "$TEMPLATE"}, {"video", "$VIDEO"},
};

// Each base name B has three scope permissions and six sets; a set pairs a
// group permission with one of B's scope permissions.
struct SetPattern {
  const char* suffix;  // "allow-" + B + suffix
  const char* group;
  const char* scope;   // "scope-" + B + scope
};
// An empty scope suffix names "scope-" + B itself; so each base B yields six sets, "allow-B-meta"
// pairing read-meta with "scope-B-index", and so on.
const SetPattern kFsSetPatterns[] = {
    {"-meta", "read-meta", "-index"},         {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},                {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},              {"-write-recursive", "write-all", "-recursive"},
};
// clang-format on

Strings words(std::string_view text) {
  // Splits on single spaces and skips empty pieces: "a  b " gives at 0 "a", at 2 an empty piece
  // skipped, at 3 "b", then at 5 stops; "" gives an empty list.
  Strings out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) out.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::string joined(const Strings& list) {
  std::string out = "[";
  // out.size() > 1 means something already follows "[", so ["a", "b"] becomes "[a b]" and an empty
  // list "[]".
  for (const std::string& s : list) out += (out.size() > 1 ? " " : "") + s;
  return out + "]";
}

// Every record of every catalogue as one line of text under a name such as
// "fs permission read-all", so that two catalogues compare record by record.
using Records = std::map<std::string, std::string>;

// nullopt adds nothing, but an empty vector adds " scopes" with no values, so absent and empty
// scopes read differently; dump() gives compact JSON such as {"path":"$HOME"}.
std::string permission_line(const std::string& id, const Strings& allowed, const Strings& denied,
                            const std::optional<std::vector<nlohmann::json>>& scopes) {
  std::string line = id + " allows " + joined(allowed) + " denies " + joined(denied);
  if (scopes) {
    line += " scopes";
    for (const nlohmann::json& value : *scopes) line += " " + value.dump();
  }
  return line;
}

// The expected side always passes "", so any description in a built set shows up as a mismatch.
std::string set_line(const std::string& id, const std::string& description, const Strings& members) {
  return id + " '" + description + "' " + joined(members);
}

Records expected_records() {
  Records r;
  // Keys are "<key> permission <id>", "<key> default set" and "<key> set <id>"; the map keeps them
  // sorted for the merge below.
  auto permission = [&r](const std::string& key, const std::string& id, const Strings& allowed, const Strings& denied,
                         std::optional<std::vector<nlohmann::json>> scopes = std::nullopt) {
    r[key + " permission " + id] = permission_line(id, allowed, denied, scopes);
  };
  for (const CatalogueRow& row : kCatalogues) {
    // Each catalogue's default set has identifier "default" and an empty description.
    r[std::string(row.key) + " default set"] = set_line("default", "", words(row.defaults));
    for (const std::string& command : words(row.commands)) {
      std::string suffix = command;
      // Underscores become hyphens, so "emit_to" yields "allow-emit-to" and "deny-emit-to".
      for (char& c : suffix) c = c == '_' ? '-' : c;
      permission(row.key, "allow-" + suffix, {command}, {});
      permission(row.key, "deny-" + suffix, {}, {command});
    }
  }
  for (const PermissionRow& row : kOtherPermissions) {
    permission(row.key, row.id, words(row.allowed), words(row.denied));
  }
  for (const FolderRow& folder : kFsFolders) {
    const std::string base = folder.base;
    std::vector<nlohmann::json> plain, index, recursive;
    for (const std::string& v : words(folder.variables)) {
      plain.push_back({{"path", v}});
      plain.push_back({{"path", v + "/*"}});
      index.push_back({{"path", v}});
      recursive.push_back({{"path", v}});
      recursive.push_back({{"path", v + "/**"}});
    }
    permission("fs", "scope-" + base, {}, {}, plain);
    permission("fs", "scope-" + base + "-index", {}, {}, index);
    permission("fs", "scope-" + base + "-recursive", {}, {}, recursive);
    for (const SetPattern& p : kFsSetPatterns) {
      const std::string id = "allow-" + base + p.suffix;
      r["fs set " + id] = set_line(id, "", {p.group, "scope-" + base + p.scope});
    }
  }
  // The set named in fs's defaults as "deny-default" holds both webview-data denials.
  r["fs set deny-default"] = set_line("deny-default", "", {"deny-webview-data-linux", "deny-webview-data-windows"});
  return r;
}

// Renders the built catalogues the way expected_records does, adding a marker for each field the
// expected side never has (scope schema, description, denied scopes, platforms, version), so any
// such field makes its line differ.
Records built_records(const AccessAuthority& authority) {
  Records r;
  for (const auto& [key, m] : authority.catalogues) {
    std::string manifest = key + " default set";
    // A catalogue with no default set reads "absent", which no expected line equals.
    r[manifest] = m.defaultSet ? set_line(m.defaultSet->identifier, m.defaultSet->description, m.defaultSet->members)
                               : "absent";
    if (m.scopeSchema) r[manifest] += " with a scope schema";
    for (const auto& [id, p] : m.permissions) {
      std::string& line = r[key + " permission " + id];
      // The line uses p.identifier, not the map key, so a permission filed under a different key
      // than its own identifier shows as a mismatch.
      line = permission_line(p.identifier, p.allowedCommands, p.deniedCommands, p.allowedScopes);
      if (p.description) line += " description '" + *p.description + "'";
      if (p.deniedScopes) line += " denied scopes";
      if (p.platforms) line += " platforms";
      if (p.version) line += " version";
    }
    for (const auto& [id, s] : m.permissionSets) {
      // A set stored under "default" would appear as an unexpected "set default" record.
      r[key + " set " + id] = set_line(s.identifier, s.description, s.members);
    }
  }
  return r;
}

// The built catalogues hold exactly the records written out above: every
// identifier, command list, scope value and set member, in order, and
// nothing else (no "default" in a set map, no description, platforms or
// version anywhere, no scope schema).
TEST_F(CatalogueTest, EveryRecordIsAsWrittenOut) {
  const Records expected = expected_records();
  const Records built = built_records(*authority_);
  auto e = expected.begin();
  auto b = built.begin();
  // Walks both sorted maps together like a merge: the smaller key is reported as missing or
  // unexpected and only its side advances; equal keys compare their lines.
  while (e != expected.end() || b != built.end()) {
    // b is tested for the end before it is dereferenced; when only expected remains, every record
    // left is missing.
    if (b == built.end() || (e != expected.end() && e->first < b->first)) {
      ADD_FAILURE() << "missing " << e->first << ": " << e->second;
      ++e;
    } else if (e == expected.end() || b->first < e->first) {
      ADD_FAILURE() << "unexpected " << b->first << ": " << b->second;
      ++b;
    } else {
      EXPECT_EQ(b->second, e->second) << e->first;
      ++e, ++b;
    }
  }
  Strings keys;
  // The keys must come back in byte order, "core" before "core:app" because a prefix sorts first.
  for (const auto& [key, manifest] : authority_->catalogues) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                           "core:tray", "core:webview", "core:window", "dialog", "fs", "shell", "store"}));
}

TEST_F(CatalogueTest, Totals) {
  size_t permissions = 0, core_permissions = 0, sets = 0, scope_values = 0;
  for (const auto& [key, manifest] : authority_->catalogues) {
    permissions += manifest.permissions.size();
    // starts_with("core") matches "core" and every "core:" catalogue, ten in all.
    if (key.starts_with("core")) core_permissions += manifest.permissions.size();
    sets += manifest.permissionSets.size();
    for (const auto& [id, p] : manifest.permissions) {
      if (p.allowedScopes) scope_values += p.allowedScopes->size();
    }
  }
  // Worked from the tables: core catalogues 0+28+8+10+44+16+2+22+36+152 = 318; fs has 27 commands
  // giving 54, 25 bases giving 75 scope permissions, and 11 new ids from its rows (the two
  // overriding rows add none), 140; adding dialog 10, shell 10 and store 28 gives 506. Sets are 25
  // × 6 + deny-default = 151; scope values are 24 single-variable bases × 5 plus app's 25, 145.
  EXPECT_EQ(permissions, 506u);
  EXPECT_EQ(core_permissions, 318u);
  EXPECT_EQ(sets, 151u);
  EXPECT_EQ(scope_values, 145u);
}

TEST_F(CatalogueTest, SizesOfEachCatalogue) {
  struct Row {
    const char* key;
    size_t permissions, sets, defaults;
  };
  // Without extra rows the permission count is twice the command count, so core:app's 14 commands
  // give 28; defaults counts members of the default set.
  const Row rows[] = {
      {"core", 0, 0, 9},          {"core:app", 28, 0, 7},      {"core:event", 8, 0, 4},     {"core:image", 10, 0, 5},
      {"core:menu", 44, 0, 22},   {"core:path", 16, 0, 8},     {"core:resources", 2, 0, 1}, {"core:tray", 22, 0, 11},
      {"core:webview", 36, 0, 4}, {"core:window", 152, 0, 26}, {"dialog", 10, 0, 3},        {"fs", 140, 151, 3},
      {"shell", 10, 0, 1},        {"store", 28, 0, 14},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const PermissionManifest& m = catalogue(row.key);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    EXPECT_EQ(m.permissionSets.size(), row.sets);
    // ASSERT, not EXPECT, because the next line dereferences defaultSet; it ends the whole test at
    // the first catalogue without one.
    ASSERT_TRUE(m.defaultSet.has_value());
    EXPECT_EQ(m.defaultSet->members.size(), row.defaults);
  }
}

TEST_F(CatalogueTest, NoAppManifestNoGrantsNothingInTheTables) {
  // There is no app manifest, and "core:fs" is not a catalogue: the file system's lives under
  // "fs".
  EXPECT_EQ(authority_->catalogue(kAppManifestKey), nullptr);
  EXPECT_EQ(authority_->catalogue("core:fs"), nullptr);
  EXPECT_FALSE(authority_->hasAppManifest);
  // An authority built from the catalogues alone grants nothing: every command and scope table is
  // empty.
  EXPECT_TRUE(authority_->allowedCommands.empty());
  EXPECT_TRUE(authority_->deniedCommands.empty());
  EXPECT_TRUE(authority_->scopes.commandScopes.empty());
  EXPECT_TRUE(authority_->scopes.globalScopes.empty());
  EXPECT_TRUE(authority_->scopes.commandScopeIds.empty());
  EXPECT_TRUE(authority_->scopes.scopeObjects.empty());
}

// The same identifier in three catalogues gives three distinct records, told apart by address.
TEST_F(CatalogueTest, SameIdentifierInSeveralCataloguesIsSeparateRecords) {
  const Permission& image = permission("core:image", "allow-new");
  const Permission& menu = permission("core:menu", "allow-new");
  const Permission& tray = permission("core:tray", "allow-new");
  EXPECT_NE(&image, &menu);
  EXPECT_NE(&menu, &tray);
  for (const Permission* p : {&image, &menu, &tray}) EXPECT_EQ(p->allowedCommands, Strings{"new"});
  EXPECT_EQ(permission("dialog", "allow-open").allowedCommands, Strings{"open"});
  EXPECT_EQ(permission("shell", "allow-open").allowedCommands, Strings{"open"});
  // shell's allow-execute, made by the naming rule, has no scope list at all: nullopt, not an
  // empty list.
  EXPECT_FALSE(permission("shell", "allow-execute").allowedScopes.has_value());
}

}  // namespace
}  // namespace tovrik::platform
