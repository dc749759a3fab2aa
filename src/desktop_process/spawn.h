// Starting a child process with posix_spawn.
#pragma once

#include "desktop_process/child_process.h"
#include "keel/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brix {

struct SpawnRequest {
    // Run directly, without a PATH search. A relative path means relative to this process's
    // working folder, even when the child gets another one.
    std::filesystem::path program{};
    std::vector<std::string> args{};                    // after argv[0], which is the program path
    std::optional<std::filesystem::path> working_dir{}; // none: this process's own
    // Applied in order to a copy of this process's environment, each replacing any value of
    // the same name.
    std::vector<std::pair<std::string, std::string>> env_set{};
    // Standard input is always inherited; output and error too unless this is set.
    bool discard_output = false;
};

// Starts the child in this process's process group. Fails when the program cannot be executed
// or the working folder cannot be entered; no child is left behind then.
keel::Result<ChildProcess> spawn_child(const SpawnRequest& request);

} // namespace brix
