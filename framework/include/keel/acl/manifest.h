// Permission manifests: what each component that offers page commands declares about them.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel::acl {

// null, boolean, number, string, list, or a map ordered by key: exactly what nlohmann::json holds.
using ScopeValue = nlohmann::json;

// What a command or plugin may touch: values it may use and values it must refuse.
struct Scope {
    std::vector<ScopeValue> allow;
    std::vector<ScopeValue> deny;
};

// The manifest key the framework reserves for the application's own commands. Its commands are
// called by their bare names; every other manifest's commands carry a "plugin:" prefix.
inline constexpr std::string_view app_manifest_key = "__app-acl__";

struct Permission {
    std::string identifier;
    std::optional<std::string> description;
    std::vector<std::string> commands_allowed;
    std::vector<std::string> commands_denied;
    std::optional<std::vector<ScopeValue>> scope_allowed;
    std::optional<std::vector<ScopeValue>> scope_denied;
    std::optional<std::vector<std::string>> platforms;
    std::optional<std::uint32_t> version;
};

// A member is either a permission of the same manifest ("allow-version") or a set of another
// manifest written as key, ":" and the set's identifier ("core:path:default").
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> members;
};

struct Manifest {
    std::string key;
    std::optional<PermissionSet> default_set;
    std::map<std::string, Permission, std::less<>> permissions;
    std::map<std::string, PermissionSet, std::less<>> sets;
    std::optional<ScopeValue> global_scope_schema;
};

// Keyed by manifest key; std::string compares bytes as unsigned, so this is byte order.
using Catalogue = std::map<std::string, Manifest, std::less<>>;

} // namespace keel::acl
