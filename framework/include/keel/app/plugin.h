#pragma once

#include "keel/ipc/dispatch.h"
#include "keel/result.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace keel {

class AppHandle;

struct Plugin {
    std::string name; // pages call its commands as "plugin:NAME|CMD"
    // Runs while the application is built, with the configuration entry under `name`
    // (null when there is none).
    std::function<Result<void>(AppHandle&, const nlohmann::json& config)> init;
    // Answers "plugin:NAME|CMD" calls; gets CMD. False for a command it does not know.
    std::function<bool(AppHandle&, std::string_view command, ipc::Invocation&)> handler;
};

} // namespace keel
