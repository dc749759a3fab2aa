// What a backend needs to drag file promises out of a window. The drag-out facility
// (keel/plugins/drag_out.h) keeps the promises and their providers; the backend carries the
// drag, relays the drop target's requests and reports each outcome to the drop target.
#pragma once

#include "keel/app/image.h"
#include "keel/result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keel::backend {

struct FileDragItem {
    std::string file_name; // offered to the drop target
    std::uint64_t key = 0; // names the promise in the facility's requests
};

// The outcome of one request: success, or the failure description for the drop target.
using FileDragDone = std::function<void(Result<void> outcome)>;

// Called by the backend on the main thread.
struct FileDragEvents {
    // The drop target asks for a promised file at `destination`. What the backend could not
    // learn is absent. Answers at once whether the file is being written; when it is, `done`
    // is called later, once, on a background thread.
    std::function<Result<void>(std::optional<std::uint64_t> key,
                               std::optional<std::filesystem::path> destination, FileDragDone done)>
        request;
    // The drag is over, with or without a drop; called once.
    std::function<void()> ended;
};

// The drag offers copies to other applications only; it never drops into the application's
// own windows.
struct FileDragSpec {
    std::string window_label;
    std::vector<FileDragItem> items;
    std::optional<Image> image; // none: the toolkit's default drag icon
    FileDragEvents events;
};

} // namespace keel::backend
