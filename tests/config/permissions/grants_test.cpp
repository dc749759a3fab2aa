/*
 * Checks what the configured grants resolve to, before any decision is made with them. The
 * hand-written groups are first compared with the expansion of the catalogue's sets and
 * permissions, and then serve as the measure for the resolved grants: how many entries each
 * command has, for which pages, and in what order. The remaining tests cover windows, scopes and
 * the commands that stay ungranted. Catalogue and grants are built once and only read.
 */
#include "config/permissions/permissions.h"
#include "expected_groups.h"

#include <brix/settings.h>

#include <keel/acl/expand.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using keel::acl::GrantEntry;
using keel::acl::ResolvedGrants;

// Shared by the grants and by the direct expansions below, so both sides of a comparison come from
// the same catalogue.
const keel::acl::Catalogue& catalogue() {
    static const keel::acl::Catalogue value = brix::permission_catalogue();
    return value;
}

// A failure to resolve is recorded in the test that calls first; the tests then go on with empty
// grants, and the counts fail as well.
const ResolvedGrants& grants() {
    static const ResolvedGrants value = [] {
        auto built = brix::resolved_grants(catalogue());
        EXPECT_TRUE(built.has_value()) << built.error();
        return built ? std::move(built).value() : ResolvedGrants{};
    }();
    return value;
}

// "local" or the pattern text of a remote entry.
std::string context_of(const GrantEntry& entry) {
    if (const auto* remote = std::get_if<keel::acl::RemotePattern>(&entry.context)) {
        return remote->text();
    }
    return "local";
}

// Drops order and duplicates, for comparisons where only membership matters.
std::set<std::string> as_set(const std::vector<std::string>& names) {
    return {names.begin(), names.end()};
}

TEST(GrantGroups, AreTheExpansionsOfTheirDefaultSetsAndPermissions) {
    // Gives an empty set when the expansion fails, so the comparison with a group fails too
    // instead of reading a missing result.
    const auto expanded = [](std::vector<keel::acl::PermissionRef> refs) {
        auto result = keel::acl::expand(catalogue(), refs);
        EXPECT_TRUE(result.has_value());
        return result ? as_set(result->allowed) : std::set<std::string>{};
    };
    const auto a = expanded({{"core", "default"}});
    EXPECT_EQ(a.size(), 92u);
    EXPECT_EQ(a, as_set(brix::test::group_a()));
    // The opener's default set also holds its URL scope, which names no command and so adds
    // nothing to the four names.
    EXPECT_EQ(expanded({{"deep-link", "default"},
                        {"opener", "default"},
                        {"core:window", "allow-set-badge-count"}}),
              as_set(brix::test::group_b()));
    // Restart is named by itself because the default set of "process" would bring in exit as well.
    EXPECT_EQ(expanded({{"__app-acl__", "allow-drag-file-export"},
                        {"__app-acl__", "allow-file-export-supported"},
                        {"process", "allow-restart"},
                        {"updater", "default"}}),
              as_set(brix::test::group_c()));
}

// The totals follow from the group sizes 92, 4 and 7. Group A has 6 entries per command, B has 5
// and C has 2, so 552, 20 and 14 make 586.
TEST(ResolvedGrants, CountCommandsAndEntriesByContext) {
    std::size_t entries = 0;
    std::map<std::string, std::size_t> by_context;
    for (const auto& [command, list] : grants().allowed) {
        for (const GrantEntry& entry : list) {
            ++entries;
            ++by_context[context_of(entry)];
        }
    }
    EXPECT_EQ(grants().allowed.size(), 103u);
    EXPECT_EQ(entries, 586u);
    // Group A counts twice under "local": 184 and 4 and 7 make 195. The maker origin has all 103
    // commands once, and each localhost origin has the 96 of groups A and B.
    const std::map<std::string, std::size_t> expected = {
        {"local", 195},
        {std::string(brix::MAKER_ORIGIN_PATTERN), 103},
        {"http://localhost/*", 96},
        {"http://localhost:3000/*", 96},
        {"http://localhost:3001/*", 96},
    };
    EXPECT_EQ(by_context, expected);
    // With 103 distinct names here and 103 commands in the grants, finding each name below proves
    // that the two sets are equal.
    EXPECT_EQ(as_set(brix::test::all_granted()).size(), 103u);
    for (const std::string& command : brix::test::all_granted()) {
        EXPECT_TRUE(grants().allowed.contains(command)) << command;
    }
}

TEST(ResolvedGrants, EntriesOfEachGroupComeInGrantAndContextOrder) {
    const std::string maker(brix::MAKER_ORIGIN_PATTERN);
    const std::vector<std::string> localhosts = {"http://localhost/*", "http://localhost:3000/*",
                                                 "http://localhost:3001/*"};
    // Appends the localhost patterns after the given contexts, which is where groups A and B must
    // have them.
    const auto with_localhosts = [&](std::vector<std::string> head) {
        head.insert(head.end(), localhosts.begin(), localhosts.end());
        return head;
    };
    const struct {
        const char* group;
        std::vector<std::string> commands;
        std::vector<std::string> contexts;
    } rows[] = {
        {"A", brix::test::group_a(), with_localhosts({"local", "local", maker})},
        {"B", brix::test::group_b(), with_localhosts({"local", maker})},
        {"C", brix::test::group_c(), {"local", maker}},
    };
    // Contexts are compared as vectors, so a changed order fails even when the totals above still
    // match.
    for (const auto& row : rows) {
        for (const std::string& command : row.commands) {
            SCOPED_TRACE(std::string(row.group) + " " + command);
            const auto found = grants().allowed.find(command);
            ASSERT_NE(found, grants().allowed.end());
            std::vector<std::string> contexts;
            for (const GrantEntry& entry : found->second) {
                contexts.push_back(context_of(entry));
            }
            EXPECT_EQ(contexts, row.contexts);
        }
    }
}

TEST(ResolvedGrants, EveryEntryNamesTheMainWindowOnly) {
    for (const auto& [command, list] : grants().allowed) {
        for (const GrantEntry& entry : list) {
            SCOPED_TRACE(command);
            // Exactly this one name, with no pattern and no second window.
            EXPECT_EQ(entry.windows, std::vector<std::string>{"main"});
            EXPECT_TRUE(entry.webviews.empty());
            // The opener's URL limits are held in the global scopes and not on the entries.
            EXPECT_FALSE(entry.scope.has_value());
        }
    }
}

// With no denied commands, a refusal can only come from the lack of a matching allow entry.
TEST(ResolvedGrants, OnlyTheOpenerHasAScopeAndTheAppManifestIsGoverned) {
    EXPECT_TRUE(grants().denied.empty());
    EXPECT_TRUE(grants().command_scopes.empty());
    EXPECT_TRUE(grants().app_manifest);
    ASSERT_EQ(grants().global_scopes.size(), 1u);
    const keel::acl::Scope& opener = grants().global_scopes.at("opener");
    std::vector<std::string> urls;
    for (const auto& value : opener.allow) {
        urls.push_back(value.at("url").get<std::string>());
        // "url" must be the only key of each scope value.
        EXPECT_EQ(value.size(), 1u);
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    EXPECT_TRUE(opener.deny.empty());
}

// Every command the catalogue declares and no grant names: 181 declared, 103 granted.
TEST(ResolvedGrants, LeaveTheOtherDeclaredCommandsUngranted) {
    // Expanding every allow permission yields each declared command once; the scope permission is
    // among them but adds no name.
    std::vector<keel::acl::PermissionRef> every_allow;
    for (const auto& [key, m] : catalogue()) {
        for (const auto& [id, p] : m.permissions) {
            if (id.starts_with("allow-")) {
                every_allow.push_back({key, id});
            }
        }
    }
    auto declared = keel::acl::expand(catalogue(), every_allow);
    ASSERT_TRUE(declared.has_value());
    EXPECT_EQ(declared->allowed.size(), 181u);
    std::size_t ungranted = 0;
    for (const std::string& command : declared->allowed) {
        // Adds one for each declared command that no grant names, such as the window plugin's
        // close; 181 less 103 leaves 78.
        ungranted += grants().allowed.contains(command) ? 0 : 1;
    }
    EXPECT_EQ(ungranted, 78u);
}

} // namespace
