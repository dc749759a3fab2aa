// Expanding permissions and permission sets into the commands pages call and the scope they bring.
#pragma once

#include <keel/acl/manifest.h>
#include <keel/result.h>

#include <string>
#include <string_view>
#include <vector>

namespace keel::acl {

// One permission or permission set of one manifest. The identifier "default" names the
// manifest's default set; any other identifier names a further set or a permission.
struct PermissionRef {
    std::string manifest;
    std::string identifier;
};

// Everything the referenced permissions name, each item once, in the order first met.
struct Expansion {
    std::vector<std::string> allowed; // command names as pages call them
    std::vector<std::string> denied;  // command names as pages call them
    Scope scope;
};

// The name a page uses for `command` of the manifest `manifest_key`: bare for the application,
// "plugin:" + module + "|" + command for a core module ("core:" + module), and
// "plugin:" + key + "|" + command for a plugin.
std::string page_command_name(std::string_view manifest_key, std::string_view command);

// How a set member refers to what it names, seen from the manifest that holds the set.
PermissionRef member_ref(std::string_view manifest_key, std::string_view member);

// Fails when a reference or a member names nothing in the catalogue, or a set contains itself.
Result<Expansion> expand(const Catalogue& catalogue, const std::vector<PermissionRef>& refs);

} // namespace keel::acl
