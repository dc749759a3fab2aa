/*
 * Answers the page commands that stop or restart the app. The call is resolved before the app is
 * told to go down, so the page's reply is issued first.
 */
#include "keel/plugins/process.h"
#include "keel/app/app.h"

namespace keel::plugins {

namespace {

bool handle(AppHandle& app, std::string_view command, ipc::Invocation& call) {
    if (command == "exit") {
        auto it = call.args.find("code");
        // A missing or non-integer code means exit code 0.
        int code = it != call.args.end() && it->is_number_integer() ? it->get<int>() : 0;
        call.responder.resolve(nullptr);
        app.exit(code);
        return true;
    }
    if (command == "restart") {
        call.responder.resolve(nullptr);
        app.request_restart();
        return true;
    }
    return false;
}

} // namespace

Plugin process() {
    return Plugin{"process", {}, handle};
}

} // namespace keel::plugins
