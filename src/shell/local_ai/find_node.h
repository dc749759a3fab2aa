// Finding an installed Node.js executable: fixed places first, then the nvm version folders.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace brix {

inline constexpr std::array<std::string_view, 3> NODE_CANDIDATES = {
    "/opt/homebrew/bin/node",
    "/usr/local/bin/node",
    "/usr/bin/node",
};

// The first candidate that exists, else the newest-named nvm version folder's bin/node under
// `home` (none: HOME is unset). "Exists" follows symbolic links; file kind and permissions
// do not matter.
std::optional<std::filesystem::path> find_node_in(std::span<const std::filesystem::path> candidates,
                                                  const std::optional<std::filesystem::path>& home);

// find_node_in with NODE_CANDIDATES and the HOME of this process.
std::optional<std::filesystem::path> find_node();

} // namespace brix
