/*
 * Routes a call to a plugin or application handler once its window label and the optional check
 * pass, and rejects it if nothing handles it.
 */
#include "keel/ipc/dispatch.h"
#include "keel/ipc/messages.h"

namespace keel::ipc {

namespace {

constexpr std::string_view plugin_prefix = "plugin:";

} // namespace

void dispatch(const Routes& routes, Invocation call) {
    if (!call.window_label) {
        call.responder.reject(std::string(no_window_message));
        return;
    }
    if (routes.check) {
        if (auto refusal = routes.check(call)) {
            call.responder.reject(*refusal);
            return;
        }
    }
    bool handled = false;
    std::string_view name = call.command;
    // "plugin:store|get" passes "get" to plugin "store". A missing bar or unknown plugin ends as
    // not found; the application route is not tried.
    if (name.starts_with(plugin_prefix)) {
        name.remove_prefix(plugin_prefix.size());
        auto bar = name.find('|');
        if (bar != std::string_view::npos) {
            auto plugin = routes.plugins.find(name.substr(0, bar));
            if (plugin != routes.plugins.end())
                handled = plugin->second(name.substr(bar + 1), call);
        }
    } else if (routes.app) {
        handled = routes.app(call);
    }
    // A handler may answer and still return false.
    if (!handled && !call.responder.answered())
        call.responder.reject(not_found_message(call.command));
}

} // namespace keel::ipc
