// The page command that starts the native drag of one exported file.
#pragma once

#include "keel/app/app.h"
#include "keel/result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace brix {

inline constexpr std::string_view EXPORT_UNAVAILABLE_MESSAGE =
    "File export is unavailable from this page.";
inline constexpr std::string_view HOLD_DRAG_HANDLE_MESSAGE =
    "Hold the drag handle and drag it to Desktop or Finder.";

// Checks the calling window and the request, then starts a drag of one file promise named
// `name` whose provider downloads `url`. Answers the drag session number, or the user-facing
// message of the first failure. `app` reaches the drag-out facility. Main thread only; never
// waits for a drop.
keel::Result<std::uint64_t> drag_file_export(const keel::AppHandle& app, const keel::Window& window,
                                             std::string url, std::string name);

} // namespace brix
