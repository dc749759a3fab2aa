// Routing of one page call: permission check first, then the plugin or the app's handler.
#pragma once

#include "keel/ipc/invocation.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace keel::ipc {

// A handler answers a call it knows and returns true; for any other name it returns false
// and leaves the call unanswered. Plugin handlers get the command without "plugin:NAME|".
using AppHandler = std::function<bool(Invocation&)>;
using PluginHandler = std::function<bool(std::string_view command, Invocation&)>;

struct Routes {
    // The refusal message for a call, or nothing when the call may run.
    std::function<std::optional<std::string>(const Invocation&)> check;
    std::map<std::string, PluginHandler, std::less<>> plugins;
    AppHandler app;
};

void dispatch(const Routes& routes, Invocation call);

} // namespace keel::ipc
