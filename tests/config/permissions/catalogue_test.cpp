/*
 * Checks the permission catalogue that the configuration code builds, first as a whole and then
 * manifest by manifest. The tests read one shared catalogue, built on first use and never changed,
 * so they can run in any order. Fixed totals and loops over the live data support each other: a
 * total shows that nothing was skipped, and a loop shows that what was counted has the right form.
 * The last tests pin single manifests and default sets by name, so a change to one of them is
 * reported where it happened.
 */
#include "config/permissions/permissions.h"

#include <keel/acl/expand.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using keel::acl::Catalogue;
using keel::acl::Manifest;
using keel::acl::Permission;

// Built on the first call and kept for the whole run, so references into it stay valid from one
// test to the next.
const Catalogue& catalogue() {
    static const Catalogue value = brix::permission_catalogue();
    return value;
}

// Goes through at(), so a key the catalogue lacks throws and fails the calling test.
const Manifest& manifest(const std::string& key) {
    return catalogue().at(key);
}

// Gathers allowed and denied names into one set, so an allow and deny pair counts as one command:
// the 156 permissions of core:window give 78 names. A permission without commands adds nothing,
// which is why the opener has 7 permissions but 3 commands.
std::set<std::string> command_names(const Manifest& m) {
    std::set<std::string> names;
    for (const auto& [id, p] : m.permissions) {
        names.insert(p.commands_allowed.begin(), p.commands_allowed.end());
        names.insert(p.commands_denied.begin(), p.commands_denied.end());
    }
    return names;
}

// An absent default set and an empty one both give 0, so a test that must tell them apart has to
// look at default_set itself.
std::size_t default_size(const Manifest& m) {
    return m.default_set ? m.default_set->members.size() : 0;
}

TEST(PermissionCatalogue, HoldsTheManifestsInByteOrderOfTheirKeys) {
    std::vector<std::string> keys;
    // The iteration order is what is being tested, so the keys are kept as they come and not
    // sorted.
    for (const auto& [key, m] : catalogue()) {
        EXPECT_EQ(key, m.key);
        keys.push_back(key);
    }
    // In byte order an underscore comes before the lower-case letters, which puts "__app-acl__"
    // first, and "core" comes before the longer keys it is a prefix of.
    const std::vector<std::string> expected = {
        "__app-acl__", "core",      "core:app",       "core:event", "core:image",
        "core:menu",   "core:path", "core:resources", "core:tray",  "core:webview",
        "core:window", "deep-link", "drag-out",       "log",        "opener",
        "process",     "updater"};
    EXPECT_EQ(keys, expected);
}

TEST(PermissionCatalogue, ManifestSizes) {
    // Default members are counted as listed, not expanded: core has 9 here, although each of them
    // stands for a whole set.
    struct Row {
        std::string key;
        std::size_t permissions;
        std::size_t commands;
        std::size_t default_members;
    };
    const std::vector<Row> rows = {
        {"__app-acl__", 4, 2, 0},     {"core", 0, 0, 9},
        {"core:app", 30, 15, 8},      {"core:event", 8, 4, 4},
        {"core:image", 10, 5, 5},     {"core:menu", 44, 22, 22},
        {"core:path", 16, 8, 8},      {"core:resources", 2, 1, 1},
        {"core:tray", 24, 12, 12},    {"core:webview", 36, 18, 4},
        {"core:window", 156, 78, 28}, {"deep-link", 8, 4, 1},
        {"drag-out", 4, 2, 2},        {"log", 2, 1, 1},
        {"opener", 7, 3, 3},          {"process", 4, 2, 2},
        {"updater", 8, 4, 4},
    };
    std::size_t total = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const Manifest& m = manifest(row.key);
        EXPECT_EQ(m.permissions.size(), row.permissions);
        EXPECT_EQ(command_names(m).size(), row.commands);
        EXPECT_EQ(default_size(m), row.default_members);
        total += m.permissions.size();
    }
    // Fails when a manifest is added to the catalogue without a row here.
    EXPECT_EQ(rows.size(), catalogue().size());
    // The 181 commands have an allow and a deny permission each, which makes 362; the opener's
    // scope permission is the one left over.
    EXPECT_EQ(total, 363u);
}

// Removing the prefix and turning "-" into "_" gives the one command of every permission but
// the scope permission, allowed by "allow-" and denied by "deny-", never both.
TEST(PermissionCatalogue, EveryCommandPermissionFollowsTheNamingRule) {
    // Counts the permissions that reach the end of the loop body, so the test cannot pass by
    // looping over nothing.
    std::size_t checked = 0;
    for (const auto& [key, m] : catalogue()) {
        for (const auto& [id, p] : m.permissions) {
            SCOPED_TRACE(key + " " + id);
            EXPECT_EQ(p.identifier, id);
            EXPECT_EQ(id.find('_'), std::string::npos);
            // Skipped only after the two checks above, which hold for it too. It names no command
            // and has no deny twin, so the checks below would fail on it.
            if (key == "opener" && id == "allow-default-urls") {
                continue;
            }
            const bool allow = id.starts_with("allow-");
            // Must end the test on failure, because the code below takes anything that is not
            // "allow-" to have the 5 characters of "deny-" in front.
            ASSERT_TRUE(allow || id.starts_with("deny-"));
            // "deny-set-badge-count" loses 5 characters and ends as "set_badge_count". Manifests
            // hold this bare name; the "plugin:window|" in front of it appears only in expanded
            // grants.
            std::string command = id.substr(allow ? 6 : 5);
            std::replace(command.begin(), command.end(), '-', '_');
            const auto& named = allow ? p.commands_allowed : p.commands_denied;
            const auto& other = allow ? p.commands_denied : p.commands_allowed;
            EXPECT_EQ(named, std::vector<std::string>{command});
            EXPECT_TRUE(other.empty());
            EXPECT_FALSE(p.scope_allowed.has_value());
            // Each allow permission has its deny twin and the other way round.
            const std::string twin = (allow ? "deny-" : "allow-") + id.substr(allow ? 6 : 5);
            EXPECT_TRUE(m.permissions.contains(twin));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 362u);
}

TEST(PermissionCatalogue, NoPermissionCarriesWhatThisCatalogueLeavesOut) {
    for (const auto& [key, m] : catalogue()) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(m.sets.empty());
        EXPECT_FALSE(m.global_scope_schema.has_value());
        if (m.default_set) {
            EXPECT_EQ(m.default_set->identifier, "default");
            // A default set has an empty description, while a permission has none at all.
            EXPECT_EQ(m.default_set->description, "");
        }
        for (const auto& [id, p] : m.permissions) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(p.description.has_value());
            EXPECT_FALSE(p.scope_denied.has_value());
            EXPECT_FALSE(p.platforms.has_value());
            EXPECT_FALSE(p.version.has_value());
        }
    }
}

TEST(PermissionCatalogue, EveryDefaultSetMemberResolves) {
    for (const auto& [key, m] : catalogue()) {
        if (!m.default_set) {
            continue;
        }
        for (const std::string& member : m.default_set->members) {
            SCOPED_TRACE(key + " " + member);
            // A member is either a permission of the same manifest, such as "allow-exit", or the
            // set of another one, such as "core:app:default", so the key is needed to resolve the
            // short form.
            const keel::acl::PermissionRef ref = keel::acl::member_ref(key, member);
            const auto target = catalogue().find(ref.manifest);
            ASSERT_NE(target, catalogue().end());
            // Default sets are kept apart from the permissions map, so "default" has to be looked
            // up in its own field.
            const bool names_default = ref.identifier == "default" && target->second.default_set;
            EXPECT_TRUE(names_default || target->second.permissions.contains(ref.identifier));
        }
        SCOPED_TRACE(key);
        EXPECT_TRUE(keel::acl::expand(catalogue(), {{key, "default"}}).has_value());
    }
}

TEST(PermissionCatalogue, CoreDeclaresNothingAndDefaultsToTheNineModuleSets) {
    const Manifest& core = manifest("core");
    EXPECT_TRUE(core.permissions.empty());
    ASSERT_TRUE(core.default_set.has_value());
    const std::set<std::string> members(core.default_set->members.begin(),
                                        core.default_set->members.end());
    const std::set<std::string> expected = {
        "core:app:default",  "core:event:default",   "core:image:default",
        "core:menu:default", "core:path:default",    "core:resources:default",
        "core:tray:default", "core:webview:default", "core:window:default"};
    EXPECT_EQ(members, expected);
}

TEST(PermissionCatalogue, OpenerHasThreeCommandsAndTheDefaultUrlScope) {
    const Manifest& opener = manifest("opener");
    ASSERT_EQ(opener.permissions.size(), 7u);
    const auto allows = std::count_if(opener.permissions.begin(), opener.permissions.end(),
                                      [](const auto& e) { return e.first.starts_with("allow-"); });
    // Three commands and the URL scope; the three deny permissions make up the 7.
    EXPECT_EQ(allows, 4);
    EXPECT_FALSE(opener.permissions.contains("deny-default-urls"));

    const Permission& urls = opener.permissions.at("allow-default-urls");
    EXPECT_TRUE(urls.commands_allowed.empty());
    EXPECT_TRUE(urls.commands_denied.empty());
    ASSERT_TRUE(urls.scope_allowed.has_value());
    std::vector<keel::acl::ScopeValue> expected;
    // The order counts, since the lists are compared as vectors.
    for (const char* url : {"mailto:*", "tel:*", "http://*", "https://*"}) {
        expected.push_back(keel::acl::ScopeValue::object({{"url", url}}));
    }
    EXPECT_EQ(*urls.scope_allowed, expected);
}

TEST(PermissionCatalogue, DefaultSetsTheGrantsDependOn) {
    // The key must belong to a manifest that has a default set, because default_set is
    // dereferenced without a check.
    const auto members = [](const std::string& key) {
        const auto& m = manifest(key).default_set->members;
        return std::set<std::string>(m.begin(), m.end());
    };
    // The set holds exit as well as restart, so a grant of restart alone has to name
    // "allow-restart" and not "default".
    EXPECT_EQ(members("process"), (std::set<std::string>{"allow-exit", "allow-restart"}));
    EXPECT_TRUE(members("core:app").contains("allow-keel-version"));
    EXPECT_TRUE(manifest("core:app").permissions.contains("deny-keel-version"));
    EXPECT_EQ(members("drag-out"),
              (std::set<std::string>{"allow-is-supported", "allow-start-drag"}));

    const Manifest& app = manifest("__app-acl__");
    EXPECT_FALSE(app.default_set.has_value());
    EXPECT_TRUE(app.permissions.contains("deny-drag-file-export"));
    EXPECT_TRUE(app.permissions.contains("deny-file-export-supported"));
}

} // namespace
