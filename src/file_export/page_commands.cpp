/*
 * Answers the page's file export commands. The dispatcher picks a handler by command name; the
 * handler finds the calling window first, then settles the call through its responder, rejecting
 * with the first error or resolving with the result.
 */
#include "file_export/page_commands.h"

#include "file_export/drag_file_export.h"
#include "file_export/origin_gate.h"

#include "keel/ipc/args.h"
#include "keel/ipc/messages.h"

#include <string_view>

namespace brix {

namespace {

// Pages send these exact strings, so changing one here breaks the pages that call it.
constexpr std::string_view FILE_EXPORT_SUPPORTED = "file_export_supported";
constexpr std::string_view DRAG_FILE_EXPORT = "drag_file_export";

// The window whose web view made the call, or the framework's rejection text.
keel::Result<keel::Window*> calling_window(const keel::AppHandle& app,
                                           const keel::ipc::Invocation& call) {
    // A call without a label and a label that finds no window end in the same rejection.
    keel::Window* window = call.window_label ? app.webview_window(*call.window_label) : nullptr;
    if (!window)
        return keel::fail(std::string(keel::ipc::no_window_message));
    return window;
}

void file_export_supported(const keel::AppHandle& app, keel::ipc::Invocation& call) {
    auto window = calling_window(app, call);
    if (!window)
        return call.responder.reject(window.error());
    // A page that may not export gets false as a normal answer, not a rejection.
    call.responder.resolve(allowed_origin(**window));
}

void drag_file_export_command(const keel::AppHandle& app, keel::ipc::Invocation& call) {
    auto window = calling_window(app, call);
    if (!window)
        return call.responder.reject(window.error());
    auto url = keel::ipc::string_arg(call, "url");
    if (!url)
        return call.responder.reject(url.error());
    auto name = keel::ipc::string_arg(call, "name");
    if (!name)
        return call.responder.reject(name.error());
    // The origin check happens inside this call, after both arguments have been read.
    auto session = drag_file_export(app, **window, std::move(*url), std::move(*name));
    if (!session)
        return call.responder.reject(session.error());
    call.responder.resolve(*session);
}

} // namespace

bool handle_command(keel::AppHandle& app, keel::ipc::Invocation& call) {
    if (call.command == FILE_EXPORT_SUPPORTED) {
        file_export_supported(app, call);
        // True means the command was recognised and answered, even if the answer was a rejection.
        return true;
    }
    if (call.command == DRAG_FILE_EXPORT) {
        drag_file_export_command(app, call);
        return true;
    }
    // The responder is untouched here, so the caller still has to answer the call.
    return false;
}

} // namespace brix
