/*
 * Flattens a list of permission references into one `Expansion`: the commands allowed and denied,
 * under the names pages call them by, and the scope values. `expand` feeds the references to a
 * single `Expander`, which records a plain permission directly and follows a set through its
 * members, recursively. The results gather in one place, without duplicates and in the order first
 * met. The first failure ends the expansion, and what was gathered so far is dropped.
 */
#include <keel/acl/expand.h>

#include <algorithm>

namespace keel::acl {

namespace {

constexpr std::string_view core_prefix = "core:";
constexpr std::string_view default_set = "default";

// A linear search keeps first-seen order and asks no more of `T` than equality.
template <class T> void add_once(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

std::string describe(const PermissionRef& ref) {
    return "`" + ref.manifest + ":" + ref.identifier + "`";
}

// Keeps a reference to the catalogue, which must outlive it. `take` moves the result out, so it
// comes after the last `add`.
class Expander {
public:
    explicit Expander(const Catalogue& catalogue) : catalogue_(catalogue) {}

    Result<void> add(const PermissionRef& ref) {
        const auto manifest = catalogue_.find(ref.manifest);
        if (manifest == catalogue_.end()) {
            return fail("unknown permission manifest in " + describe(ref));
        }
        // Sets are tried before permissions, so an identifier used for both means the set.
        if (const PermissionSet* set = find_set(manifest->second, ref.identifier)) {
            return add_set(manifest->second, *set, ref);
        }
        const auto permission = manifest->second.permissions.find(ref.identifier);
        if (permission == manifest->second.permissions.end()) {
            return fail("unknown permission " + describe(ref));
        }
        add_permission(manifest->second.key, permission->second);
        return {};
    }

    Expansion take() { return std::move(result_); }

private:
    static const PermissionSet* find_set(const Manifest& manifest, std::string_view identifier) {
        // The default set has its own field, so `default` is never looked up in `sets`. If the
        // manifest has none, `add` goes on to look for a permission of that name.
        if (identifier == default_set) {
            return manifest.default_set ? &*manifest.default_set : nullptr;
        }
        const auto set = manifest.sets.find(identifier);
        return set == manifest.sets.end() ? nullptr : &set->second;
    }

    Result<void> add_set(const Manifest& manifest, const PermissionSet& set,
                         const PermissionRef& ref) {
        const std::string key = ref.manifest + ":" + ref.identifier;
        // `open_` is the path from the outermost set down to this one, not a list of the sets
        // seen. If a contains b and b contains a, the second visit to a finds it still open and
        // fails instead of recursing without end.
        if (std::find(open_.begin(), open_.end(), key) != open_.end()) {
            return fail("permission set " + describe(ref) + " contains itself");
        }
        open_.push_back(key);
        for (const std::string& member : set.members) {
            // A member without a manifest of its own is resolved against the manifest that holds
            // the set.
            if (auto added = add(member_ref(manifest.key, member)); !added) {
                return added;
            }
        }
        // Closing the set lets a sibling reach it again, which is no cycle; `add_once` drops the
        // repeats.
        open_.pop_back();
        return {};
    }

    void add_permission(std::string_view manifest_key, const Permission& permission) {
        for (const std::string& command : permission.commands_allowed) {
            add_once(result_.allowed, page_command_name(manifest_key, command));
        }
        for (const std::string& command : permission.commands_denied) {
            add_once(result_.denied, page_command_name(manifest_key, command));
        }
        // An absent scope is treated as an empty one and adds nothing.
        for (const ScopeValue& value : permission.scope_allowed.value_or(empty_)) {
            add_once(result_.scope.allow, value);
        }
        for (const ScopeValue& value : permission.scope_denied.value_or(empty_)) {
            add_once(result_.scope.deny, value);
        }
    }

    const Catalogue& catalogue_;
    const std::vector<ScopeValue> empty_;
    std::vector<std::string> open_; // sets being expanded, to catch a set that contains itself
    Expansion result_;
};

} // namespace

// Manifest `core:window` with command `title` gives `plugin:window|title`, while a command of the
// app manifest keeps its bare name.
std::string page_command_name(std::string_view manifest_key, std::string_view command) {
    if (manifest_key == app_manifest_key) {
        return std::string(command);
    }
    if (manifest_key.starts_with(core_prefix)) {
        manifest_key.remove_prefix(core_prefix.size());
    }
    std::string name;
    // 7 is the length of `plugin:` and 1 is for the bar; `plugin:window|title` needs 7 + 6 + 1 + 5
    // = 19.
    name.reserve(7 + manifest_key.size() + 1 + command.size());
    name.append("plugin:").append(manifest_key).append("|").append(command);
    return name;
}

PermissionRef member_ref(std::string_view manifest_key, std::string_view member) {
    // The last colon splits the text because manifest keys may contain one:
    // `core:window:allow-title` is `allow-title` in `core:window`.
    const auto colon = member.rfind(':');
    if (colon == std::string_view::npos) {
        return {std::string(manifest_key), std::string(member)};
    }
    return {std::string(member.substr(0, colon)), std::string(member.substr(colon + 1))};
}

Result<Expansion> expand(const Catalogue& catalogue, const std::vector<PermissionRef>& refs) {
    Expander expander(catalogue);
    for (const PermissionRef& ref : refs) {
        if (auto added = expander.add(ref); !added) {
            return fail(std::move(added).error());
        }
    }
    return expander.take();
}

} // namespace keel::acl
