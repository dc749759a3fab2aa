/*
 * Checks how an authority built from a table of grants decides whether a page may run a command,
 * and how a page's URL is sorted into local or remote. A decision looks up the command by its
 * exact name, lets matching denials win, and keeps the allowed entries that fit both the page and
 * the window or webview label. The cases share one set of sample grants, and expected entries are
 * named by their index in a command's list, so the order in which the samples are added matters.
 */
#include <keel/acl/authority.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using keel::acl::Authority;
using keel::acl::Call;
using keel::acl::Grant;
using keel::acl::LocalContext;
using keel::acl::LocalPage;
using keel::acl::RemotePage;
using keel::acl::ResolvedGrants;

// Builds the same grants for every call; only the app_manifest flag differs, so two authorities
// made from it can be compared on that flag alone.
ResolvedGrants sample_grants(bool app_manifest) {
    ResolvedGrants g;
    const auto add = [](keel::acl::CommandTable& table, Grant grant) {
        const auto added = keel::acl::add_grant(table, grant);
        EXPECT_TRUE(added.has_value()) << added.error();
    };
    // One grant with two commands and two contexts becomes an entry for each pairing. The list for
    // "plugin:fs|read" starts with 0 for local pages and 1 for example.com, both for windows
    // labelled "main"; "save" gets the same two.
    add(g.allowed,
        {{"plugin:fs|read", "save"}, {LocalContext{}, "https://example.com/*"}, {"main"}, {}, {}});
    // Adds entries 2 (local pages) and 3 (cdn.example.org) to "plugin:fs|read". A window label
    // fitting "ma*" or a webview label fitting "preview-*" is enough; both are not needed.
    // Inserting a grant before this one would shift the indexes used in the tests.
    add(g.allowed, {{"plugin:fs|read"},
                    {LocalContext{}, "https://cdn.example.org/*"},
                    {"ma*"},
                    {"preview-*"},
                    1});
    add(g.allowed, {{"plugin:fs|write"}, {"https://example.com/*"}, {"main"}, {}, {}});
    add(g.allowed, {{"plugin:fs|read"}, {"https://example.com/*"}, {"tool"}, {}, {}});
    // Denied wins over allowed for the pages and windows it names.
    add(g.denied, {{"plugin:fs|write"}, {"https://example.com/*"}, {"main"}, {}, {}});
    add(g.denied, {{"plugin:fs|read"}, {"https://example.com/*"}, {"tool"}, {}, {}});
    g.global_scopes.emplace("opener", keel::acl::Scope{{"https://*"}, {}});
    g.app_manifest = app_manifest;
    return g;
}

// Points into the authority's own table, so it is valid only while that authority lives. Both at
// calls throw for an unknown command or index, which catches a wrong row in the test.
const keel::acl::GrantEntry* entry(const Authority& a, const std::string& command, size_t i) {
    return &a.grants().allowed.at(command).at(i);
}

TEST(Authority, KeepsTheEntriesThatFitInListOrder) {
    const Authority a({}, sample_grants(true));
    // In the first row both local entries of "plugin:fs|read" fit: 0 names "main" and 2 matches it
    // through "ma*". The label "mains" fits only the pattern, which leaves 2. Webview "preview-2"
    // reaches entry 3 from window "other", but on example.com it gets nothing, because entry 1
    // asks for window "main" and entry 3 for another origin.
    const struct {
        const char* what;
        Call call;
        std::vector<std::size_t> entries; // indexes into the command's list; empty: refused
    } rows[] = {
        {"local page, main window", {"plugin:fs|read", "main", "main", LocalPage{}}, {0, 2}},
        {"local page, window matched by glob only",
         {"plugin:fs|read", "mains", "x", LocalPage{}},
         {2}},
        {"remote page",
         {"plugin:fs|read", "main", "main", RemotePage{"https://example.com/a?b"}},
         {1}},
        {"webview pattern admits any window",
         {"plugin:fs|read", "other", "preview-2", RemotePage{"https://cdn.example.org/x"}},
         {3}},
        {"webview pattern on a page of another origin",
         {"plugin:fs|read", "other", "preview-2", RemotePage{"https://example.com/"}},
         {}},
        {"no label fits", {"plugin:fs|read", "other", "other", LocalPage{}}, {}},
        {"local entry never fits a remote page",
         {"save", "main", "main", RemotePage{"https://cdn.example.org/"}},
         {}},
        {"remote entry never fits a local page",
         {"plugin:fs|write", "main", "main", LocalPage{}},
         {}},
        {"denied for the page and window",
         {"plugin:fs|write", "main", "main", RemotePage{"https://example.com/"}},
         {}},
        {"denied only in the window it names",
         {"plugin:fs|read", "tool", "tool", RemotePage{"https://example.com/"}},
         {}},
        {"a URL that cannot be matched", {"plugin:fs|read", "main", "main", RemotePage{"::"}}, {}},
        {"no such command", {"plugin:fs|delete", "main", "main", LocalPage{}}, {}},
        {"names compare byte for byte", {"plugin:fs|Read", "main", "main", LocalPage{}}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto decision = a.decide(row.call);
        std::vector<const keel::acl::GrantEntry*> expected;
        for (std::size_t i : row.entries) {
            expected.push_back(entry(a, std::string(row.call.command), i));
        }
        EXPECT_EQ(decision.allowed(), !expected.empty());
        // Compares addresses, not contents: a decision must refer to the authority's own entries,
        // in list order, and not to copies.
        EXPECT_EQ(decision.entries(), expected);
        if (expected.empty()) {
            // The refusal names just the command. A denial, a label that does not fit and an
            // unknown command all read alike.
            EXPECT_EQ(decision.message(),
                      "Command " + std::string(row.call.command) + " not allowed by ACL");
        }
    }
}

TEST(Authority, TheAppManifestFlagDecidesWhetherLocalAppCommandsAreGoverned) {
    const Authority governed({}, sample_grants(true));
    const Authority ungoverned({}, sample_grants(false));
    // Without the app manifest, "save" and even "unknown" pass on a local page, whatever the
    // window. The flag changes nothing for a remote page or for a plugin command: both authorities
    // apply the grants there and agree in the last three rows.
    const struct {
        Call call;
        bool governed_allows;
        bool ungoverned_allows;
    } rows[] = {
        {{"save", "other", "other", LocalPage{}}, false, true},
        {{"unknown", "main", "main", LocalPage{}}, false, true},
        {{"save", "main", "main", RemotePage{"https://example.com/"}}, true, true},
        {{"save", "main", "main", RemotePage{"https://cdn.example.org/"}}, false, false},
        {{"plugin:fs|read", "other", "other", LocalPage{}}, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.call.command) + " in " + std::string(row.call.window));
        // With the flag set, every row is governed, including a command that no grant mentions;
        // that one is then refused for want of an entry.
        EXPECT_TRUE(governed.governs(row.call));
        EXPECT_EQ(governed.decide(row.call).allowed(), row.governed_allows);
        EXPECT_EQ(ungoverned.decide(row.call).allowed(), row.ungoverned_allows);
    }
    const Call local_save{"save", "other", "other", LocalPage{}};
    EXPECT_FALSE(ungoverned.governs(local_save));
    // An ungoverned call is allowed with no entries at all, so an empty list does not by itself
    // mean a refusal. Use allowed() to tell the two apart.
    EXPECT_TRUE(ungoverned.decide(local_save).entries().empty());
}

TEST(Authority, GlobalScopeByPluginName) {
    const Authority a({}, sample_grants(true));
    const keel::acl::Scope* opener = a.global_scope("opener");
    // Stops the test here if the scope is absent, since the next line dereferences the pointer.
    ASSERT_NE(opener, nullptr);
    EXPECT_EQ(opener->allow, std::vector<keel::acl::ScopeValue>{"https://*"});
    // "fs" appears in several grants but has no global scope of its own, and the lookup reports
    // that with a null pointer.
    EXPECT_EQ(a.global_scope("fs"), nullptr);
}

// Run under TSan this shows that concurrent decisions share nothing mutable.
TEST(Authority, DecidesFromManyThreadsAtOnce) {
    const Authority a({}, sample_grants(true));
    std::vector<std::thread> threads;
    // One slot per thread, sized before any thread starts, so no two threads write the same
    // element and the vector is not reallocated under them.
    std::vector<int> wrong(8, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        // The index is captured by value because the loop goes on changing t. The authority and
        // the counters are shared by reference, which holds because every thread is joined before
        // they go out of scope.
        threads.emplace_back([&a, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                const bool allowed = a.decide({"plugin:fs|read", "main", "main",
                                               RemotePage{"https://example.com/x"}})
                                         .allowed();
                const bool refused = !a.decide({"plugin:fs|read", "main", "main",
                                                RemotePage{"https://example.net/"}})
                                          .allowed();
                // Counts a round as wrong if either the permitted or the refused page is
                // misjudged. Eight threads of 2000 rounds make 32000 decisions.
                wrong[t] += (allowed && refused) ? 0 : 1;
            }
        });
    }
    for (auto& thread : threads) {
        // The counters may be read only after all threads have finished.
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

TEST(ClassifyPage, LocalOnlyOnTheOwnContentSchemeAndHost) {
    const std::string base = "app://localhost/";
    // The scheme and host have to be equal as a whole: a longer host that begins with "localhost"
    // or a scheme that begins with "app" is remote. The letter case of the scheme and a missing
    // final slash make no difference. Texts that are no page address, "null" and the empty one,
    // also count as not local.
    const struct {
        const char* url;
        bool local;
    } rows[] = {
        {"app://localhost/", true},
        {"app://localhost", true},
        {"app://localhost/index.html?x#y", true},
        {"APP://localhost/", true},
        {"app://other/", false},
        {"app://localhost.evil/", false},
        {"http://localhost/", false},
        {"https://localhost/", false},
        {"app-ipc://localhost/", false},
        {"null", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(keel::acl::is_local_page(row.url, base), row.local);
        // Both functions must agree on every row, so code may use either of them for the same
        // page.
        EXPECT_EQ(std::holds_alternative<LocalPage>(keel::acl::classify_page(row.url, base)),
                  row.local);
    }
}

TEST(ClassifyPage, PagesUnderTheBaseUrlAreLocal) {
    // The base may also be an http address with a port and a path. The port is part of the
    // comparison: 1430 matches and 1431 does not, though host and path are the same.
    EXPECT_TRUE(
        keel::acl::is_local_page("http://127.0.0.1:1430/app/x", "http://127.0.0.1:1430/app/"));
    EXPECT_FALSE(
        keel::acl::is_local_page("http://127.0.0.1:1431/app/x", "http://127.0.0.1:1430/app/"));
}

} // namespace
