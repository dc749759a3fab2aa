// The verdict of the real authority for every granted command and a sample of others, by page,
// window and command name.
#include "config/permissions/permissions.h"
#include "expected_groups.h"

#include <brix/settings.h>

#include <keel/acl/authority.h>

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

namespace {

using brix::test::plugin_commands;

// Built once from the application's own catalogue and grants, so the table tests the real
// configuration. If the grants cannot be resolved, the failure is recorded in the test that called
// first, and the authority gets empty grants, so the rows that expect an allowed command fail too.
const keel::acl::Authority& authority() {
    static const keel::acl::Authority value = [] {
        // The grants are resolved while the catalogue is still whole; only afterwards is it moved
        // into the authority.
        keel::acl::Catalogue catalogue = brix::permission_catalogue();
        auto grants = brix::resolved_grants(catalogue);
        EXPECT_TRUE(grants.has_value()) << grants.error();
        return keel::acl::Authority(std::move(catalogue), grants ? std::move(grants).value()
                                                                 : keel::acl::ResolvedGrants{});
    }();
    return value;
}

// Declared by the manifests and granted to no page, and names that are no command at all.
std::vector<std::string> never_granted() {
    // The process plugin's exit is in that plugin's default set, yet it belongs here because only
    // restart is granted. The last row holds malformed names: no command after the bar, no plugin
    // before it, a granted name with a trailing space, and the empty string.
    return brix::test::joined({
        plugin_commands("process", {"exit"}),
        plugin_commands("opener", {"open_path"}),
        plugin_commands("deep-link", {"register", "unregister", "is_registered"}),
        plugin_commands("window", {"close", "create", "set_title", "set_badge_label", "show"}),
        plugin_commands("webview", {"create_webview", "print", "set_webview_zoom"}),
        plugin_commands("app", {"app_hide", "set_app_theme", "default_window_icon"}),
        plugin_commands("drag-out", {"start_drag", "is_supported"}),
        plugin_commands("log", {"log"}),
        plugin_commands("core", {"version"}),
        {"plugin:window|", "plugin:|title", "drag_file_export ", ""},
    });
}

// Granted names written in another letter case.
std::vector<std::string> case_variants() {
    // Between them the variants change the "plugin" prefix, the plugin name and the command name,
    // so ignoring case in just one of these parts would already let a row through.
    return {"Drag_file_export",     "FILE_EXPORT_SUPPORTED", "Plugin:window|title",
            "plugin:Window|title",  "plugin:window|Title",   "plugin:process|Restart",
            "plugin:Updater|check", "PLUGIN:APP|VERSION"};
}

// Names a list of commands, so that a table row can stand for many decisions: one row with
// "granted" makes 103 of them.
enum class Commands { granted, group_ab, group_c, never, case_variants };

// Returns a fresh copy on each call, which the caller may keep or change without touching the
// shared group lists.
std::vector<std::string> commands(Commands which) {
    switch (which) {
    case Commands::granted:
        return brix::test::all_granted();
    case Commands::group_ab:
        return brix::test::group_ab();
    case Commands::group_c:
        return brix::test::group_c();
    case Commands::never:
        return never_granted();
    case Commands::case_variants:
        return case_variants();
    }
    // Not reached for the five enumerators above; an empty list would make a row check nothing.
    return {};
}

// The table builds its URLs from the configured host, so the rows still fit when that setting
// changes.
const std::string maker(brix::MAKER_HOST);

// Used to write the maker host in capitals, since the case of a host must not matter, unlike the
// case of a command.
std::string upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// One expectation for a page, a window and a whole list of commands. The text in "what" only
// labels failures, so several rows may share it.
struct Row {
    std::string what;
    std::optional<std::string> url; // absent: the start page
    std::string window;
    Commands commands;
    bool allowed;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        // The start page, in the main window.
        {"start page", std::nullopt, "main", Commands::granted, true},
        {"start page", std::nullopt, "main", Commands::never, false},
        {"start page", std::nullopt, "main", Commands::case_variants, false},
        // The maker origin, whatever the path, query, fragment or user info.
        {"maker origin", "https://" + maker + "/", "main", Commands::granted, true},
        {"maker origin", "https://" + maker, "main", Commands::granted, true},
        {"maker page", "https://" + maker + "/app/board?id=7&x=%20#top", "main", Commands::granted,
         true},
        {"maker page with :443", "https://" + maker + ":443/app", "main", Commands::granted, true},
        {"maker page with user info", "https://user:secret@" + maker + "/", "main",
         Commands::granted, true},
        {"maker host in capitals", "HTTPS://" + upper(maker) + "/", "main", Commands::granted,
         true},
        {"maker origin", "https://" + maker + "/", "main", Commands::never, false},
        {"maker origin", "https://" + maker + "/", "main", Commands::case_variants, false},
        // The three localhost origins: groups A and B, never C.
        {"localhost", "http://localhost/", "main", Commands::group_ab, true},
        {"localhost:80", "http://localhost:80/x", "main", Commands::group_ab, true},
        {"localhost", "http://localhost/", "main", Commands::group_c, false},
        {"localhost:3000", "http://localhost:3000/", "main", Commands::group_ab, true},
        {"localhost:3000 page", "http://localhost:3000/a/b?c=d#e", "main", Commands::group_ab,
         true},
        {"localhost:3000", "http://localhost:3000/", "main", Commands::group_c, false},
        {"localhost:3000", "http://localhost:3000/", "main", Commands::never, false},
        {"localhost:3001", "http://localhost:3001/", "main", Commands::group_ab, true},
        {"localhost:3001", "http://localhost:3001/", "main", Commands::group_c, false},
        // Origins no grant names.
        {"localhost:5173", "http://localhost:5173/", "main", Commands::granted, false},
        {"local AI service", "http://localhost:20128/", "main", Commands::granted, false},
        {"loopback address", "http://127.0.0.1:3000/", "main", Commands::granted, false},
        {"https localhost", "https://localhost/", "main", Commands::granted, false},
        {"https localhost:3000", "https://localhost:3000/", "main", Commands::granted, false},
        {"maker host over http", "http://" + maker + "/", "main", Commands::granted, false},
        {"maker host, port 8443", "https://" + maker + ":8443/", "main", Commands::granted, false},
        {"maker subdomain", "https://sub." + maker + "/", "main", Commands::granted, false},
        {"maker host, trailing dot", "https://" + maker + "./", "main", Commands::granted, false},
        {"maker host as a suffix", "https://not" + maker + "/", "main", Commands::granted, false},
        {"maker host in another scheme", "wss://" + maker + "/", "main", Commands::granted, false},
        {"not a URL", "not a url", "main", Commands::granted, false},
        {"empty URL", "", "main", Commands::granted, false},
        // Windows other than "main", local pages included.
        {"start page", std::nullopt, "Main", Commands::granted, false},
        {"start page", std::nullopt, "main ", Commands::granted, false},
        {"start page", std::nullopt, "other", Commands::granted, false},
        {"start page", std::nullopt, "", Commands::granted, false},
        {"maker origin", "https://" + maker + "/", "Main", Commands::granted, false},
        {"maker origin", "https://" + maker + "/", "main ", Commands::granted, false},
        {"maker origin", "https://" + maker + "/", "other", Commands::granted, false},
        {"localhost:3000", "http://localhost:3000/", "Main", Commands::group_ab, false},
    };
    return table;
}

// Asks the authority about every command of every row and checks the verdict together with the
// entries and the message that come with it.
TEST(PermissionDecisions, MatchTheTable) {
    for (const Row& row : rows()) {
        // Tests whether a URL is present, not whether it is empty: the "empty URL" row is a remote
        // page with an empty address and must be refused, while a row without a URL is the start
        // page.
        const keel::acl::Page page = row.url ? keel::acl::Page{keel::acl::RemotePage{*row.url}}
                                             : keel::acl::Page{keel::acl::LocalPage{}};
        for (const std::string& command : commands(row.commands)) {
            SCOPED_TRACE(row.what + " [" + row.url.value_or("local") + "] window \"" + row.window +
                         "\": " + command);
            // The web view is given the window's own name, so a row with another window changes
            // both.
            const keel::acl::Decision decision =
                authority().decide({command, row.window, row.window, page});
            // Ends the whole test at the first wrong verdict, so later rows are not tried; the
            // trace above tells which row and command it was.
            ASSERT_EQ(decision.allowed(), row.allowed);
            if (row.allowed) {
                // An allowed call must name at least one grant entry that let it through, and
                // carries no message.
                EXPECT_FALSE(decision.entries().empty());
                EXPECT_TRUE(decision.message().empty());
            } else {
                // The message repeats the command exactly as it was asked for, including odd case,
                // trailing spaces or nothing at all. An empty command therefore leaves two spaces
                // in a row.
                EXPECT_EQ(decision.message(), "Command " + command + " not allowed by ACL");
                EXPECT_TRUE(decision.entries().empty());
            }
        }
    }
}

} // namespace
