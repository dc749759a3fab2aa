// The resolved grants: which commands pages may call, from which pages and windows.
#pragma once

#include <keel/acl/manifest.h>
#include <keel/acl/remote_pattern.h>
#include <keel/result.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace keel::acl {

// A page served by the framework from the application's own content.
struct LocalContext {};
using GrantContext = std::variant<LocalContext, RemotePattern>;

// Window and web-view patterns are globs over labels, case-sensitive (keel/url/glob.h).
struct GrantEntry {
    GrantContext context;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::optional<std::uint64_t> scope; // key into ResolvedGrants::command_scopes
};

// Key: the command name as pages call it, compared byte for byte.
using CommandTable = std::map<std::string, std::vector<GrantEntry>, std::less<>>;

struct ResolvedGrants {
    CommandTable allowed;
    CommandTable denied;
    std::map<std::uint64_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes; // key: plugin name
    bool app_manifest = false; // the application's own commands are governed too
};

// One grant as written: its commands, the pages it admits (local, or the text of a URL Pattern)
// and the window and web-view label patterns.
using ContextText = std::variant<LocalContext, std::string>;
struct Grant {
    std::vector<std::string> commands;
    std::vector<ContextText> contexts;
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
    std::optional<std::uint64_t> scope;
};

// Appends one entry per context to the list of every command of the grant, in context order.
// Compiles every URL pattern first, so one that does not compile leaves the table unchanged.
Result<void> add_grant(CommandTable& table, const Grant& grant);

} // namespace keel::acl
