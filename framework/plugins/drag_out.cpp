/*
 * Connects the public drag calls to the process-wide facility, with the application's runtime as
 * the backend that carries each drag.
 */
#include "keel/plugins/drag_out.h"
#include "drag_out_facility.h"
#include "keel/app/app.h"

namespace keel::drag_out {

// The provider sits behind a shared pointer to const, so copies of a promise share one callable.
FilePromise make_file_promise(std::string file_name, Provider provider) {
    return {std::move(file_name), std::make_shared<const Provider>(std::move(provider))};
}

Result<std::uint64_t> start_drag(const AppHandle& app, std::string_view window_label,
                                 std::vector<FilePromise> items, DragOptions options) {
    auto& runtime = app.runtime();
    // Capturing the runtime by reference is enough: the facility calls this function before start
    // returns and does not store it.
    return detail::process_facility().start(std::string(window_label), std::move(items),
                                            std::move(options),
                                            [&runtime](backend::FileDragSpec spec) {
                                                return runtime.start_file_drag(std::move(spec));
                                            });
}

Result<std::uint64_t> start_drag(const AppHandle& app, const Window& window,
                                 std::vector<FilePromise> items, DragOptions options) {
    return start_drag(app, window.label(), std::move(items), std::move(options));
}

bool is_supported(const AppHandle& app) {
    return app.runtime().file_drag_supported();
}

} // namespace keel::drag_out
