/*
 * Runs the checks of a drag request in order, the page's origin first, then URL and name, and
 * starts the drag only when they pass.
 */
#include "file_export/drag_file_export.h"

#include "file_export/export_drag.h"
#include "file_export/export_request.h"
#include "file_export/origin_gate.h"

namespace brix {

keel::Result<std::uint64_t> drag_file_export(const keel::AppHandle& app, const keel::Window& window,
                                             std::string url, std::string name) {
    if (!allowed_origin(window))
        return keel::fail(std::string(EXPORT_UNAVAILABLE_MESSAGE));
    auto parsed = validate_export_request(url, name);
    if (!parsed)
        return keel::fail(std::move(parsed).error());
    auto session = start_export_drag(app, window, std::move(name), std::move(*parsed));
    // The facility's own error is dropped here; the user gets a fixed hint instead.
    if (!session)
        return keel::fail(std::string(HOLD_DRAG_HANDLE_MESSAGE));
    return *session;
}

} // namespace brix
