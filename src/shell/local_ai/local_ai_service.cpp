/*
 * Launches the service script with the given Node.js executable, reporting a missing script and a
 * failed spawn alike as an empty optional.
 */
#include "shell/local_ai/local_ai_service.h"

#include "desktop_process/spawn.h"

#include <string>
#include <system_error>

namespace brix {

std::optional<ChildProcess> spawn_local_ai(const std::filesystem::path& resource_dir,
                                           const std::filesystem::path& node) {
    const std::filesystem::path dir = resource_dir / "local-ai";
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined counts as missing.
    if (!std::filesystem::exists(dir / "start.js", ec)) {
        return std::nullopt;
    }
    // The script name is relative, so it depends on the working directory set here.
    auto child = spawn_child(SpawnRequest{
        .program = node,
        .args = {"start.js"},
        .working_dir = dir,
        .env_set = {{"TELVANORA_PORT", std::string(LOCAL_AI_PORT)}, {"NODE_ENV", "production"}},
    });
    if (!child) {
        return std::nullopt;
    }
    return std::move(*child);
}

} // namespace brix
