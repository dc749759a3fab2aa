// Starting the local AI service: the Node.js program in the resource folder's "local-ai".
#pragma once

#include "desktop_process/child_process.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace brix {

// The port the service is told to listen on.
inline constexpr std::string_view LOCAL_AI_PORT = "20128";

// Runs `node start.js` in <resource_dir>/local-ai with this process's environment, the port and
// the production mode set, and its streams inherited. Nothing when the script is missing or the
// process cannot be started.
std::optional<ChildProcess> spawn_local_ai(const std::filesystem::path& resource_dir,
                                           const std::filesystem::path& node);

} // namespace brix
