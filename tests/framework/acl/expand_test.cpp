/*
 * Checks how references to permissions and sets, held in a catalogue of manifests, are expanded
 * into flat lists of allowed and denied commands plus scope values. Expansion follows set members,
 * also into other manifests, translates each command into the name a page calls it by, and fails
 * on a missing member or a cycle. The naming and reference helpers it builds on are tested first.
 * Most cases share one small catalogue, and two of them damage their own copy to provoke errors.
 */
#include <keel/acl/expand.h>
#include <keel/acl/naming.h>

#include <gtest/gtest.h>

namespace {

using keel::acl::Catalogue;
using keel::acl::Manifest;
using keel::acl::PermissionSet;
using keel::acl::ScopeValue;

// Gives each command its allow and deny permissions, so sets can name them, for example
// "allow-open" and "deny-open" for "open". With std::nullopt the manifest has no default set at
// all, and asking for its default is then an error.
Manifest manifest_of(std::string key, std::vector<std::string> commands,
                     std::optional<std::vector<std::string>> defaults) {
    Manifest m;
    m.key = std::move(key);
    for (const std::string& command : commands) {
        keel::acl::add_command_permissions(m, command);
    }
    if (defaults) {
        m.default_set = PermissionSet{"default", "", *defaults};
    }
    return m;
}

// A small catalogue in the shape the framework expects: the application, a core module,
// the core as a whole and one plugin with a scope permission.
Catalogue sample() {
    Catalogue c;
    auto add = [&c](Manifest m) { c.emplace(m.key, std::move(m)); };
    add(manifest_of("__app-acl__", {"save_file"}, std::nullopt));
    add(manifest_of("core:window", {"title", "set_title", "is_visible"},
                    std::vector<std::string>{"allow-title", "allow-is-visible", "deny-set-title"}));
    // Has no commands of its own; its default set only points to the default of another manifest,
    // which makes expansion cross from one to the other.
    add(manifest_of("core", {}, std::vector<std::string>{"core:window:default"}));
    Manifest shell = manifest_of("shell", {"open"}, std::vector<std::string>{"allow-open", "urls"});
    keel::acl::Permission urls;
    // Carries scope values but no commands, so including it in a set adds to the scope and leaves
    // the command lists as they are.
    urls.identifier = "urls";
    urls.scope_allowed = std::vector<ScopeValue>{ScopeValue::object({{"url", "https://*"}}),
                                                 ScopeValue::object({{"url", "mailto:*"}})};
    urls.scope_denied = std::vector<ScopeValue>{ScopeValue::object({{"url", "https://bad/*"}})};
    shell.permissions.emplace("urls", urls);
    // Contains the default set, which allows "open", as well as "deny-open", so the same command
    // ends up on both lists.
    shell.sets.emplace("everything", PermissionSet{"everything", "", {"default", "deny-open"}});
    add(std::move(shell));
    return c;
}

TEST(NamingRule, WritesUnderscoresAsHyphens) {
    // Only the identifier is written with hyphens. The permission goes on holding the command as
    // "emit_to", with its underscore.
    EXPECT_EQ(keel::acl::allow_identifier("set_as_windows_menu_for_nsapp"),
              "allow-set-as-windows-menu-for-nsapp");
    EXPECT_EQ(keel::acl::deny_identifier("emit_to"), "deny-emit-to");
    const auto allow = keel::acl::allow_permission("emit_to");
    EXPECT_EQ(allow.commands_allowed, std::vector<std::string>{"emit_to"});
    EXPECT_TRUE(allow.commands_denied.empty());
    const auto deny = keel::acl::deny_permission("emit_to");
    EXPECT_EQ(deny.identifier, "deny-emit-to");
    EXPECT_EQ(deny.commands_denied, std::vector<std::string>{"emit_to"});
    EXPECT_TRUE(deny.commands_allowed.empty());
}

TEST(PageCommandName, DependsOnTheManifestKind) {
    // Three kinds of key: a command of the application keeps its bare name, a "core:" key loses
    // that prefix, as in "plugin:window|set_badge_count", and another key is used whole, hyphen
    // included.
    EXPECT_EQ(keel::acl::page_command_name("__app-acl__", "save_file"), "save_file");
    EXPECT_EQ(keel::acl::page_command_name("core:window", "set_badge_count"),
              "plugin:window|set_badge_count");
    EXPECT_EQ(keel::acl::page_command_name("deep-link", "get_current"),
              "plugin:deep-link|get_current");
}

TEST(MemberRef, QualifiedMembersNameAnotherManifest) {
    const auto own = keel::acl::member_ref("core:app", "allow-version");
    EXPECT_EQ(own.manifest, "core:app");
    EXPECT_EQ(own.identifier, "allow-version");
    // The split is at the last colon: "core:path:default" gives manifest "core:path" and
    // identifier "default". A member without a colon belongs to the manifest that lists it.
    const auto other = keel::acl::member_ref("core", "core:path:default");
    EXPECT_EQ(other.manifest, "core:path");
    EXPECT_EQ(other.identifier, "default");
}

TEST(Expand, NestedDefaultSetsGiveCommandsAsPagesCallThem) {
    const auto c = sample();
    // The path is core's default, then core:window's default, then its three members. Allowed
    // commands follow the order of the set's members, so "is_visible" comes second although the
    // manifest lists it third, and "deny-set-title" goes to the denied list.
    const auto result = keel::acl::expand(c, {{"core", "default"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->allowed,
              (std::vector<std::string>{"plugin:window|title", "plugin:window|is_visible"}));
    EXPECT_EQ(result->denied, std::vector<std::string>{"plugin:window|set_title"});
    EXPECT_TRUE(result->scope.allow.empty());
}

TEST(Expand, ScopePermissionsBringTheirValuesInOrder) {
    const auto c = sample();
    const auto result = keel::acl::expand(c, {{"shell", "default"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->allowed, std::vector<std::string>{"plugin:shell|open"});
    // ASSERT guards the two indexed reads below. Values keep the order in which the permission
    // lists them.
    ASSERT_EQ(result->scope.allow.size(), 2u);
    EXPECT_EQ(result->scope.allow[0]["url"], "https://*");
    EXPECT_EQ(result->scope.allow[1]["url"], "mailto:*");
    EXPECT_EQ(result->scope.deny.size(), 1u);
}

TEST(Expand, FurtherSetsSinglePermissionsAndTheAppManifest) {
    const auto c = sample();
    // "everything" brings in "open" through the default set and then denies it, "allow-save-file"
    // adds "save_file", and the last reference names "open" again without adding a second copy.
    // Expansion does not cancel an allowed command against a denied one; both lists are passed on.
    const auto result = keel::acl::expand(
        c, {{"shell", "everything"}, {"__app-acl__", "allow-save-file"}, {"shell", "allow-open"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    // Each command once, in the order first met.
    EXPECT_EQ(result->allowed, (std::vector<std::string>{"plugin:shell|open", "save_file"}));
    EXPECT_EQ(result->denied, std::vector<std::string>{"plugin:shell|open"});
}

TEST(Expand, FailsOnWhatTheCatalogueLacks) {
    auto c = sample();
    const struct {
        const char* what;
        keel::acl::PermissionRef ref;
    } rows[] = {
        {"manifest", {"nope", "default"}},
        {"permission", {"core:window", "allow-close"}},
        {"default set of a manifest without one", {"__app-acl__", "default"}},
        {"further set", {"shell", "some"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each reference is expanded alone, so one failure cannot hide behind another.
        EXPECT_FALSE(keel::acl::expand(c, {row.ref}).has_value());
    }
    // Done after the loop, so that the rows above see the intact catalogue. The reference itself
    // is valid here and the fault lies one level down.
    c.at("core").default_set->members.push_back("core:window:allow-minimize");
    const auto bad_member = keel::acl::expand(c, {{"core", "default"}});
    ASSERT_FALSE(bad_member.has_value());
    // The error must quote the member in its full qualified form, as it stands in the set.
    EXPECT_NE(bad_member.error().find("core:window:allow-minimize"), std::string::npos);
}

TEST(Expand, RejectsASetThatContainsItself) {
    auto c = sample();
    // Closes a ring: core's default leads to core:window's default, which now leads back.
    // Expansion has to report this as an error instead of recursing without end.
    c.at("core:window").default_set->members.push_back("core:default");
    const auto result = keel::acl::expand(c, {{"core", "default"}});
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().find("contains itself"), std::string::npos);
}

TEST(Expand, ASetNamedTwiceIsNoCycle) {
    const auto c = sample();
    // The default set of core:window is reached twice, once through core and once directly, but it
    // is not inside itself. The count stays at 2 because repeated commands are kept once.
    const auto result = keel::acl::expand(c, {{"core", "default"}, {"core:window", "default"}});
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->allowed.size(), 2u);
}

} // namespace
