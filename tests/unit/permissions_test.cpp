// The permission catalogues as the context carries them.
#include "context/permissions.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "context/context.h"

namespace tovrik::context {
namespace {

using Strings = std::vector<std::string>;

class CatalogueTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { authority_ = new AccessAuthority(build_access_authority()); }
  static void TearDownTestSuite() { delete authority_; }

  static const PermissionManifest& catalogue(std::string_view key) {
    const PermissionManifest* m = authority_->catalogue(key);
    if (m == nullptr) throw std::runtime_error("no catalogue " + std::string(key));
    return *m;
  }
  static const Permission& permission(std::string_view key, std::string_view id) {
    const Permission* p = find_permission(catalogue(key), id);
    if (p == nullptr) throw std::runtime_error("no permission " + std::string(id) + " in " + std::string(key));
    return *p;
  }

  static AccessAuthority* authority_;
};
AccessAuthority* CatalogueTest::authority_ = nullptr;

const std::set<std::string> kRuleOnly = {"core:app",    "core:event",     "core:image", "core:menu",
                                         "core:path",   "core:resources", "core:tray",  "core:webview",
                                         "core:window", "shell",          "store"};

TEST_F(CatalogueTest, FourteenCataloguesInByteWiseKeyOrder) {
  Strings keys;
  for (const auto& [key, manifest] : authority_->catalogues) keys.push_back(key);
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path", "core:resources",
                           "core:tray", "core:webview", "core:window", "dialog", "fs", "shell", "store"}));
}

TEST_F(CatalogueTest, Totals) {
  size_t permissions = 0, core_permissions = 0, sets = 0, scope_values = 0;
  for (const auto& [key, manifest] : authority_->catalogues) {
    permissions += manifest.permissions.size();
    if (key.starts_with("core")) core_permissions += manifest.permissions.size();
    sets += manifest.permissionSets.size();
    for (const auto& [id, p] : manifest.permissions) {
      if (p.allowedScopes) scope_values += p.allowedScopes->size();
    }
  }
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
    ASSERT_TRUE(m.defaultSet.has_value());
    EXPECT_EQ(m.defaultSet->members.size(), row.defaults);
  }
}

TEST_F(CatalogueTest, NoAppManifestNoGrantsNothingInTheTables) {
  EXPECT_EQ(authority_->catalogue(kAppManifestKey), nullptr);
  EXPECT_EQ(authority_->catalogue("core:fs"), nullptr);
  EXPECT_FALSE(authority_->hasAppManifest);
  EXPECT_TRUE(authority_->allowedCommands.empty());
  EXPECT_TRUE(authority_->deniedCommands.empty());
  EXPECT_TRUE(authority_->scopes.commandScopes.empty());
  EXPECT_TRUE(authority_->scopes.globalScopes.empty());
  EXPECT_TRUE(authority_->scopes.commandScopeIds.empty());
  EXPECT_TRUE(authority_->scopes.scopeObjects.empty());
}

TEST_F(CatalogueTest, DefaultSetLivesOnlyInItsOwnField) {
  for (const auto& [key, m] : authority_->catalogues) {
    SCOPED_TRACE(key);
    EXPECT_EQ(find_permission_set(m, "default"), nullptr);
    EXPECT_EQ(find_permission(m, "default"), nullptr);
    ASSERT_TRUE(m.defaultSet.has_value());
    EXPECT_EQ(m.defaultSet->identifier, "default");
    EXPECT_EQ(m.defaultSet->description, "");
    EXPECT_FALSE(m.scopeSchema.has_value());
  }
}

TEST_F(CatalogueTest, EveryKeyIsItsRecordsIdentifier) {
  for (const auto& [key, m] : authority_->catalogues) {
    for (const auto& [id, p] : m.permissions) EXPECT_EQ(id, p.identifier) << key;
    for (const auto& [id, s] : m.permissionSets) EXPECT_EQ(id, s.identifier) << key;
  }
}

// Every default-set member names something that exists: a permission or set
// of the same catalogue, or another catalogue's default set.
TEST_F(CatalogueTest, DefaultMembersResolve) {
  for (const auto& [key, m] : authority_->catalogues) {
    for (const std::string& member : m.defaultSet->members) {
      SCOPED_TRACE(key + " -> " + member);
      if (key == "core") {
        ASSERT_TRUE(member.ends_with(":default"));
        const PermissionManifest* target = authority_->catalogue(member.substr(0, member.size() - 8));
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(target->defaultSet.has_value());
      } else {
        EXPECT_TRUE(find_permission(m, member) != nullptr || find_permission_set(m, member) != nullptr);
      }
    }
  }
}

TEST_F(CatalogueTest, DefaultSetsKeepTheirOwnOrder) {
  struct Row {
    const char* key;
    Strings members;
  };
  const Row rows[] = {
      {"core",
       {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
        "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}},
      {"core:app",
       {"allow-version", "allow-name", "allow-shell-version", "allow-identifier", "allow-bundle-type",
        "allow-register-listener", "allow-remove-listener"}},
      {"core:event", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
      {"core:path",
       {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
        "allow-basename", "allow-is-absolute"}},
      {"core:webview",
       {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"}},
      {"dialog", {"allow-message", "allow-save", "allow-open"}},
      {"fs", {"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}},
      {"shell", {"allow-open"}},
      {"store",
       {"allow-load", "allow-get-store", "allow-set", "allow-get", "allow-has", "allow-delete", "allow-clear",
        "allow-reset", "allow-keys", "allow-values", "allow-entries", "allow-length", "allow-reload", "allow-save"}},
  };
  for (const Row& row : rows) EXPECT_EQ(catalogue(row.key).defaultSet->members, row.members) << row.key;

  const Strings& menu = catalogue("core:menu").defaultSet->members;
  EXPECT_EQ(menu.front(), "allow-new");
  EXPECT_EQ(menu.back(), "allow-set-icon");
  const Strings& tray = catalogue("core:tray").defaultSet->members;
  EXPECT_EQ(tray.front(), "allow-new");
  EXPECT_EQ(tray.back(), "allow-set-show-menu-on-left-click");
  const Strings& window = catalogue("core:window").defaultSet->members;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

// The catalogues whose default sets name every allow permission they have.
TEST_F(CatalogueTest, FullDefaultSetsNameEveryAllowPermission) {
  for (const char* key :
       {"core:event", "core:image", "core:menu", "core:path", "core:resources", "core:tray", "store"}) {
    const PermissionManifest& m = catalogue(key);
    std::set<std::string> allows;
    for (const auto& [id, p] : m.permissions) {
      if (id.starts_with("allow-")) allows.insert(id);
    }
    const Strings& members = m.defaultSet->members;
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()), allows) << key;
    EXPECT_EQ(members.size(), allows.size()) << key;
  }
}

TEST_F(CatalogueTest, NamingRuleSamples) {
  struct Row {
    const char* key;
    const char* command;
    const char* suffix;
  };
  const Row rows[] = {
      {"core:tray", "set_show_menu_on_left_click", "set-show-menu-on-left-click"},
      {"core:tray", "set_icon_as_template", "set-icon-as-template"},
      {"core:app", "shell_version", "shell-version"},
      {"core:window", "internal_toggle_maximize", "internal-toggle-maximize"},
      {"core:window", "start_dragging", "start-dragging"},
      {"core:image", "new", "new"},
      {"core:menu", "new", "new"},
      {"core:tray", "new", "new"},
      {"core:resources", "close", "close"},
      {"core:window", "close", "close"},
      {"store", "get_store", "get-store"},
      {"shell", "stdin_write", "stdin-write"},
      {"shell", "open", "open"},
      {"dialog", "open", "open"},
      {"fs", "read_text_file_lines_next", "read-text-file-lines-next"},
      {"fs", "start_accessing_security_scoped_resource", "start-accessing-security-scoped-resource"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.key) + " " + row.command);
    const Permission& allow = permission(row.key, std::string("allow-") + row.suffix);
    EXPECT_EQ(allow.allowedCommands, Strings{row.command});
    EXPECT_EQ(allow.deniedCommands, Strings{});
    const Permission& deny = permission(row.key, std::string("deny-") + row.suffix);
    EXPECT_EQ(deny.allowedCommands, Strings{});
    EXPECT_EQ(deny.deniedCommands, Strings{row.command});
  }
}

// In the rule-only catalogues every permission names exactly one command in
// exactly one list, its identifier is formed from it, and its twin exists.
TEST_F(CatalogueTest, RuleOnlyCataloguesFollowTheRuleThroughout) {
  for (const std::string& key : kRuleOnly) {
    const PermissionManifest& m = catalogue(key);
    size_t allows = 0;
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(key + " " + id);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      const Strings& named = allow ? p.allowedCommands : p.deniedCommands;
      const Strings& other = allow ? p.deniedCommands : p.allowedCommands;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      EXPECT_EQ(named[0].find('-'), std::string::npos);
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + permission_suffix(named[0]));
      const std::string twin = (allow ? "deny-" : "allow-") + permission_suffix(named[0]);
      EXPECT_NE(find_permission(m, twin), nullptr);
      allows += allow;
    }
    EXPECT_EQ(allows * 2, m.permissions.size()) << key;
    EXPECT_TRUE(m.permissionSets.empty()) << key;
  }
}

TEST_F(CatalogueTest, OptionalFieldsAreAbsentNotEmpty) {
  for (const auto& [key, m] : authority_->catalogues) {
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(key + " " + id);
      EXPECT_FALSE(p.description.has_value());
      EXPECT_FALSE(p.deniedScopes.has_value());
      EXPECT_FALSE(p.platforms.has_value());
      EXPECT_FALSE(p.version.has_value());
      const bool scope_permission = key == "fs" && id.starts_with("scope-");
      ASSERT_EQ(p.allowedScopes.has_value(), scope_permission);
      if (scope_permission) {
        EXPECT_FALSE(p.allowedScopes->empty());
      }
    }
    for (const auto& [id, s] : m.permissionSets) EXPECT_EQ(s.description, "") << key << " " << id;
  }
}

TEST_F(CatalogueTest, DialogMessagePermissions) {
  for (const char* name : {"ask", "confirm", "message"}) {
    SCOPED_TRACE(name);
    const Permission& allow = permission("dialog", std::string("allow-") + name);
    EXPECT_EQ(allow.allowedCommands, Strings{"message"});
    EXPECT_EQ(allow.deniedCommands, Strings{});
    const Permission& deny = permission("dialog", std::string("deny-") + name);
    EXPECT_EQ(deny.allowedCommands, Strings{});
    EXPECT_EQ(deny.deniedCommands, Strings{"message"});
  }
  Strings ids;
  for (const auto& [id, p] : catalogue("dialog").permissions) ids.push_back(id);
  EXPECT_EQ(ids, (Strings{"allow-ask", "allow-confirm", "allow-message", "allow-open", "allow-save", "deny-ask",
                          "deny-confirm", "deny-message", "deny-open", "deny-save"}));
}

TEST_F(CatalogueTest, FsWidenedAllowPermissionsAndTheirPlainTwins) {
  EXPECT_EQ(permission("fs", "allow-read-text-file-lines").allowedCommands,
            (Strings{"read_text_file_lines", "read_text_file_lines_next"}));
  EXPECT_EQ(permission("fs", "deny-read-text-file-lines").deniedCommands, Strings{"read_text_file_lines"});
  EXPECT_EQ(permission("fs", "allow-write-file").allowedCommands, (Strings{"write_file", "open", "write"}));
  EXPECT_EQ(permission("fs", "deny-write-file").deniedCommands, Strings{"write_file"});
  // The next command's own allow permission is untouched.
  EXPECT_EQ(permission("fs", "allow-read-text-file-lines-next").allowedCommands, Strings{"read_text_file_lines_next"});
}

TEST_F(CatalogueTest, FsGroupAndEmptyPermissions) {
  const Permission& create = permission("fs", "create-app-specific-dirs");
  EXPECT_EQ(create.allowedCommands, (Strings{"mkdir", "scope-app-index"}));
  EXPECT_FALSE(create.allowedScopes.has_value());
  const Permission& read = permission("fs", "read-app-specific-dirs-recursive");
  EXPECT_EQ(read.allowedCommands.back(), "scope-app-recursive");
  EXPECT_EQ(read.allowedCommands.size(), 7u);
  EXPECT_EQ(permission("fs", "read-meta").allowedCommands,
            (Strings{"read_dir", "stat", "lstat", "fstat", "exists", "size"}));
  EXPECT_EQ(permission("fs", "read-all").allowedCommands.size(), 14u);
  EXPECT_EQ(permission("fs", "write-all").allowedCommands.front(), "mkdir");
  EXPECT_EQ(permission("fs", "write-files").allowedCommands.size(), 9u);

  for (const char* id : {"scope", "deny-webview-data-linux", "deny-webview-data-windows"}) {
    const Permission& p = permission("fs", id);
    EXPECT_TRUE(p.allowedCommands.empty()) << id;
    EXPECT_TRUE(p.deniedCommands.empty()) << id;
    EXPECT_FALSE(p.allowedScopes.has_value()) << id;
  }
  const PermissionSet* deny_default = find_permission_set(catalogue("fs"), "deny-default");
  ASSERT_NE(deny_default, nullptr);
  EXPECT_EQ(deny_default->members, (Strings{"deny-webview-data-linux", "deny-webview-data-windows"}));
  EXPECT_EQ(find_permission(catalogue("fs"), "deny-default"), nullptr);

  const auto& perms = catalogue("fs").permissions;
  EXPECT_EQ(perms.begin()->first, "allow-copy-file");
  EXPECT_EQ(perms.rbegin()->first, "write-files");
  const auto& sets = catalogue("fs").permissionSets;
  EXPECT_EQ(sets.begin()->first, "allow-app-meta");
  EXPECT_EQ(sets.rbegin()->first, "deny-default");
}

Strings paths(const Permission& p) {
  Strings out;
  for (const nlohmann::json& v : *p.allowedScopes) {
    // Exactly one member, "path", holding text.
    if (!v.is_object() || v.size() != 1 || !v.contains("path") || !v["path"].is_string()) return {"<malformed>"};
    out.push_back(v["path"].get<std::string>());
  }
  return out;
}

TEST_F(CatalogueTest, FsScopePermissions) {
  struct Row {
    const char* id;
    Strings paths;
  };
  const Row rows[] = {
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*", "$APPCACHE",
        "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA", "$APPLOCALDATA/**", "$APPCACHE",
        "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}},
      {"scope-appdata", {"$APPDATA", "$APPDATA/*"}},
      {"scope-localdata-index", {"$LOCALDATA"}},
      {"scope-template-recursive", {"$TEMPLATE", "$TEMPLATE/**"}},
      {"scope-exe", {"$EXE", "$EXE/*"}},
  };
  for (const Row& row : rows) EXPECT_EQ(paths(permission("fs", row.id)), row.paths) << row.id;

  size_t scope_permissions = 0;
  for (const auto& [id, p] : catalogue("fs").permissions) {
    if (!p.allowedScopes) continue;
    ++scope_permissions;
    Strings got = paths(p);
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got[0], "<malformed>") << id;
    if (id != "scope-app-index" && id.ends_with("-index")) {
      EXPECT_EQ(got.size(), 1u) << id;
    }
    EXPECT_TRUE(p.allowedCommands.empty() && p.deniedCommands.empty()) << id;
  }
  EXPECT_EQ(scope_permissions, 75u);

  // Single folders sort by identifier, unlike the application folders inside "scope-app".
  auto it = catalogue("fs").permissions.find("scope-appcache");
  ASSERT_NE(it, catalogue("fs").permissions.end());
  EXPECT_EQ((++it)->first, "scope-appcache-index");
  EXPECT_EQ((++it)->first, "scope-appcache-recursive");
  EXPECT_EQ((++it)->first, "scope-appconfig");
}

TEST_F(CatalogueTest, FsRuleSetsPairAGroupWithAScope) {
  const PermissionManifest& fs = catalogue("fs");
  size_t rule_sets = 0;
  for (const auto& [id, set] : fs.permissionSets) {
    if (id == "deny-default") continue;
    ++rule_sets;
    SCOPED_TRACE(id);
    ASSERT_EQ(set.members.size(), 2u);
    EXPECT_TRUE(set.members[0] == "read-meta" || set.members[0] == "read-all" || set.members[0] == "write-all");
    const Permission* scope = find_permission(fs, set.members[1]);
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->allowedScopes.has_value());
  }
  EXPECT_EQ(rule_sets, 150u);

  struct Row {
    const char* id;
    Strings members;
  };
  const Row rows[] = {
      {"allow-app-meta", {"read-meta", "scope-app-index"}},
      {"allow-home-meta-recursive", {"read-meta", "scope-home-recursive"}},
      {"allow-download-read", {"read-all", "scope-download"}},
      {"allow-temp-read-recursive", {"read-all", "scope-temp-recursive"}},
      {"allow-video-write", {"write-all", "scope-video"}},
      {"allow-appcache-write-recursive", {"write-all", "scope-appcache-recursive"}},
  };
  for (const Row& row : rows) {
    const PermissionSet* set = find_permission_set(fs, row.id);
    ASSERT_NE(set, nullptr) << row.id;
    EXPECT_EQ(set->members, row.members) << row.id;
  }
}

TEST_F(CatalogueTest, SameIdentifierInSeveralCataloguesIsSeparateRecords) {
  const Permission& image = permission("core:image", "allow-new");
  const Permission& menu = permission("core:menu", "allow-new");
  const Permission& tray = permission("core:tray", "allow-new");
  EXPECT_NE(&image, &menu);
  EXPECT_NE(&menu, &tray);
  for (const Permission* p : {&image, &menu, &tray}) EXPECT_EQ(p->allowedCommands, Strings{"new"});
  EXPECT_EQ(permission("dialog", "allow-open").allowedCommands, Strings{"open"});
  EXPECT_EQ(permission("shell", "allow-open").allowedCommands, Strings{"open"});
  EXPECT_FALSE(permission("shell", "allow-execute").allowedScopes.has_value());
}

TEST(ContextAuthority, TheContextCarriesTheCatalogues) {
  Context context = build_context(EmbeddedAssetTable{});
  const AccessAuthority& a = context.accessAuthority;
  EXPECT_EQ(a.catalogues.size(), 14u);
  EXPECT_FALSE(a.hasAppManifest);
  EXPECT_TRUE(a.allowedCommands.empty());
  ASSERT_NE(a.catalogue("fs"), nullptr);
  EXPECT_EQ(a.catalogue("fs")->permissions.size(), 140u);
}

}  // namespace
}  // namespace tovrik::context
