/*
 * Answers page commands about the application's name, version and identifier, and the framework's
 * version, from the package information and configuration behind the handle.
 */
#include "core_modules.h"

namespace keel::detail {

namespace {

bool app_module(AppHandle& app, std::string_view command, ipc::Invocation& call) {
    if (command == "name")
        call.responder.resolve(app.package_info().name);
    else if (command == "version")
        call.responder.resolve(url::format(app.package_info().version));
    else if (command == "identifier")
        call.responder.resolve(app.config().identifier);
    else if (command == "keel_version")
        call.responder.resolve(std::string(framework_version));
    else
        return false;
    return true;
}

} // namespace

std::vector<Plugin> core_modules() {
    // The empty init makes the builder skip initialisation for this module.
    return {Plugin{"app", {}, app_module}};
}

} // namespace keel::detail
