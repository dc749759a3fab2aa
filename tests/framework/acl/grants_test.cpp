/*
 * Checks how add_grant turns one grant into entries of a command table. Each test starts from an
 * empty table, adds grants and reads the table back; contexts_of flattens the entries of one
 * command into text so that their order can be compared. A grant is all or nothing: one bad
 * pattern means an error and no entries.
 */
#include <keel/acl/grants.h>

#include <gtest/gtest.h>

namespace {

using keel::acl::CommandTable;
using keel::acl::Grant;
using keel::acl::LocalContext;

// The context is a variant: get_if yields null for anything but a RemotePattern, and such an entry
// is listed as "local".
std::vector<std::string> contexts_of(const CommandTable& table, const std::string& command) {
    std::vector<std::string> texts;
    for (const auto& entry : table.at(command)) {
        const auto* remote = std::get_if<keel::acl::RemotePattern>(&entry.context);
        texts.push_back(remote ? remote->text() : "local");
    }
    return texts;
}

// Command b is in both grants, so it gets one entry from the first and two from the second: local,
// the URL, local.
TEST(AddGrant, AppendsOneEntryPerContextInGrantThenContextOrder) {
    CommandTable table;
    ASSERT_TRUE(keel::acl::add_grant(table, Grant{{"a", "b"}, {LocalContext{}}, {"main"}, {}, {}}));
    ASSERT_TRUE(keel::acl::add_grant(
        table,
        Grant{
            {"b"}, {"https://example.com/*", LocalContext{}}, {"main", "tool-*"}, {"preview"}, 7}));
    EXPECT_EQ(contexts_of(table, "a"), std::vector<std::string>{"local"});
    EXPECT_EQ(contexts_of(table, "b"),
              (std::vector<std::string>{"local", "https://example.com/*", "local"}));
    const auto& last = table.at("b").back();
    EXPECT_EQ(last.windows, (std::vector<std::string>{"main", "tool-*"}));
    EXPECT_EQ(last.webviews, std::vector<std::string>{"preview"});
    EXPECT_EQ(last.scope, 7u);
    EXPECT_FALSE(table.at("a").front().scope.has_value());
}

// In the first and last rows a valid context comes before the bad one, so adding entries while
// still compiling patterns would leave a trace in the table.
TEST(AddGrant, APatternThatDoesNotCompileLeavesTheTableUnchanged) {
    const struct {
        const char* what;
        Grant grant;
    } rows[] = {
        {"relative URL pattern", Grant{{"a"}, {LocalContext{}, "/no/scheme/*"}, {"main"}, {}, {}}},
        {"unbalanced group", Grant{{"a"}, {"https://example.com/(a"}, {"main"}, {}, {}}},
        {"bad host", Grant{{"a"}, {"https://exa mple.com/*"}, {"main"}, {}, {}}},
        {"second of two",
         Grant{{"a"}, {"https://example.com/*", "https://[::1/*"}, {"main"}, {}, {}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CommandTable table;
        const auto added = keel::acl::add_grant(table, row.grant);
        ASSERT_FALSE(added.has_value());
        EXPECT_FALSE(added.error().empty());
        EXPECT_TRUE(table.empty());
    }
}

TEST(AddGrant, AGrantWithoutContextsAddsNoCommand) {
    CommandTable table;
    ASSERT_TRUE(keel::acl::add_grant(table, Grant{{"a"}, {}, {"main"}, {}, {}}));
    EXPECT_TRUE(table.empty());
}

} // namespace
