/*
 * Wraps name and URL in a single file promise and passes it to the drag-out facility; nothing is
 * downloaded here.
 */
#include "file_export/export_drag.h"

#include "file_export/export_provider.h"

#include "keel/plugins/drag_out.h"

#include <vector>

namespace brix {

keel::Result<std::uint64_t> start_export_drag(const keel::AppHandle& app,
                                              const keel::Window& window, std::string name,
                                              keel::url::Url url) {
    std::vector<keel::drag_out::FilePromise> items;
    // Moved in with push_back, because a braced initializer list would have to copy the promise.
    items.push_back(
        keel::drag_out::make_file_promise(std::move(name), ExportProvider(std::move(url))));
    return keel::drag_out::start_drag(app, window, std::move(items));
}

} // namespace brix
