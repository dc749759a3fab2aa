/*
 * Derives the allow and deny permissions of a command from its name and stores both in a manifest.
 * The identifier is the key in the manifest.
 */
#include <keel/acl/naming.h>

#include <algorithm>

namespace keel::acl {

namespace {

std::string identifier(std::string_view prefix, std::string_view command) {
    std::string id(prefix);
    id.append(command);
    // Replacement starts after the prefix: `file_export_supported` becomes
    // `allow-file-export-supported`.
    std::replace(id.begin() + static_cast<std::ptrdiff_t>(prefix.size()), id.end(), '_', '-');
    return id;
}

} // namespace

std::string allow_identifier(std::string_view command) {
    return identifier("allow-", command);
}

std::string deny_identifier(std::string_view command) {
    return identifier("deny-", command);
}

Permission allow_permission(std::string_view command) {
    Permission permission;
    permission.identifier = allow_identifier(command);
    permission.commands_allowed = {std::string(command)};
    return permission;
}

Permission deny_permission(std::string_view command) {
    Permission permission;
    permission.identifier = deny_identifier(command);
    permission.commands_denied = {std::string(command)};
    return permission;
}

void add_command_permissions(Manifest& manifest, std::string_view command) {
    for (Permission permission : {allow_permission(command), deny_permission(command)}) {
        // The key is copied first because the permission is moved in the next statement. An entry
        // already under that key is replaced.
        std::string key = permission.identifier;
        manifest.permissions.insert_or_assign(std::move(key), std::move(permission));
    }
}

} // namespace keel::acl
