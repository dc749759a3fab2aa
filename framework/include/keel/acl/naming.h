// The naming rule of command permissions: each command x gets "allow-" and "deny-" permissions
// named after x with every "_" written as "-".
#pragma once

#include <keel/acl/manifest.h>

#include <string>
#include <string_view>

namespace keel::acl {

std::string allow_identifier(std::string_view command);
std::string deny_identifier(std::string_view command);

// commands allowed = [command]; no scope.
Permission allow_permission(std::string_view command);
// commands denied = [command]; no scope.
Permission deny_permission(std::string_view command);

// Adds both permissions of `command` to the manifest.
void add_command_permissions(Manifest& manifest, std::string_view command);

} // namespace keel::acl
