// The grants of the main window: which commands its pages may call, by where the page comes from.
#include "config/permissions/permissions.h"

#include <brix/settings.h>

#include <keel/acl/expand.h>

#include <string>
#include <vector>

namespace brix {

namespace {

using keel::acl::ContextText;
using keel::acl::PermissionRef;

const keel::acl::LocalContext local;

// Group A: what the framework core grants by default.
const std::vector<PermissionRef> group_a = {{"core", "default"}};
// Group B: deep links, the URL opener and the dock badge.
const std::vector<PermissionRef> group_b = {
    {"deep-link", "default"},
    {"opener", "default"},
    {"core:window", "allow-set-badge-count"},
};
// Group C: the shell's own commands, restart and updates.
const std::vector<PermissionRef> group_c = {
    {"__app-acl__", "allow-drag-file-export"},
    {"__app-acl__", "allow-file-export-supported"},
    {"process", "allow-restart"},
    {"updater", "default"},
};
// The URL opener may open only these URLs.
const std::vector<PermissionRef> opener_scope = {{"opener", "allow-default-urls"}};

struct GrantTable {
    std::vector<ContextText> contexts;
    std::vector<const std::vector<PermissionRef>*> groups;
};

std::vector<GrantTable> grant_tables() {
    const std::string maker(MAKER_ORIGIN_PATTERN);
    return {
        {{local}, {&group_a}},
        {{local, maker, "http://localhost/*", "http://localhost:3000/*", "http://localhost:3001/*"},
         {&group_a, &group_b}},
        {{local, maker}, {&group_c}},
    };
}

const std::vector<std::string> main_window = {"main"};

keel::Result<std::vector<std::string>> commands_of(const keel::acl::Catalogue& catalogue,
                                                   const GrantTable& grant) {
    std::vector<PermissionRef> refs;
    for (const auto* group : grant.groups) {
        refs.insert(refs.end(), group->begin(), group->end());
    }
    auto expansion = keel::acl::expand(catalogue, refs);
    if (!expansion) {
        return keel::fail(std::move(expansion).error());
    }
    return std::move(expansion->allowed);
}

} // namespace

keel::Result<keel::acl::ResolvedGrants> resolved_grants(const keel::acl::Catalogue& catalogue) {
    keel::acl::ResolvedGrants grants;
    for (const GrantTable& table : grant_tables()) {
        auto commands = commands_of(catalogue, table);
        if (!commands) {
            return keel::fail(std::move(commands).error());
        }
        keel::acl::Grant grant{std::move(commands).value(), table.contexts, main_window, {}, {}};
        if (auto added = keel::acl::add_grant(grants.allowed, grant); !added) {
            return keel::fail(std::move(added).error());
        }
    }
    auto scope = keel::acl::expand(catalogue, opener_scope);
    if (!scope) {
        return keel::fail(std::move(scope).error());
    }
    grants.global_scopes.emplace("opener", std::move(scope->scope));
    grants.app_manifest = true;
    return grants;
}

} // namespace brix
