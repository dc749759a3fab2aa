#include "shell/local_ai/find_node.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace brix {
namespace {

namespace fs = std::filesystem;

// stat, not lstat: a dangling link does not exist, a link to anything that does exists.
bool exists_following_links(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Entry names of `dir`, or none when it cannot be listed. A failure part-way through keeps
// the names read so far.
std::optional<std::vector<std::string>> list_names(const fs::path& dir) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (it != fs::directory_iterator()) {
        names.push_back(it->path().filename().string());
        if (it.increment(ec); ec) {
            break;
        }
    }
    return names;
}

std::optional<fs::path> find_in_nvm(const fs::path& home) {
    const fs::path versions = home / ".nvm/versions/node";
    auto names = list_names(versions);
    if (!names) {
        return std::nullopt;
    }
    // Byte order of the names, not version order: std::string compares as unsigned char, and
    // all entries share one parent, so this is the order of their full paths too.
    std::sort(names->begin(), names->end());
    for (auto name = names->rbegin(); name != names->rend(); ++name) {
        fs::path node = versions / *name / "bin/node";
        if (exists_following_links(node)) {
            return node;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<fs::path> find_node_in(std::span<const fs::path> candidates,
                                     const std::optional<fs::path>& home) {
    for (const fs::path& candidate : candidates) {
        if (exists_following_links(candidate)) {
            return candidate;
        }
    }
    if (!home) {
        return std::nullopt;
    }
    return find_in_nvm(*home);
}

std::optional<fs::path> find_node() {
    static const std::array<fs::path, NODE_CANDIDATES.size()> candidates = [] {
        std::array<fs::path, NODE_CANDIDATES.size()> paths;
        std::copy(NODE_CANDIDATES.begin(), NODE_CANDIDATES.end(), paths.begin());
        return paths;
    }();
    const char* home = std::getenv("HOME");
    return find_node_in(candidates, home ? std::optional<fs::path>(home) : std::nullopt);
}

} // namespace brix
