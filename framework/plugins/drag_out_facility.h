// The drag-out facility without a platform: session numbers, the pending promises and the
// serving of a request on a background thread. The backend's start is passed in, so this runs
// and is tested without a display.
#pragma once

#include "drag_out_table.h"
#include "keel/backend/file_drag.h"
#include "keel/plugins/drag_out.h"

#include <atomic>
#include <string_view>

namespace keel::drag_out::detail {

inline constexpr std::string_view no_longer_available = "this drag item is no longer available";
inline constexpr std::string_view missing_key = "missing promise key";
inline constexpr std::string_view missing_destination = "missing destination";

class Facility {
public:
    using Begin = std::function<Result<void>(backend::FileDragSpec)>;

    // Takes the next session number whatever happens, holds the items' promises and asks
    // `begin` to carry the drag; on any failure the promises are discarded.
    Result<std::uint64_t> start(std::string window_label, std::vector<FilePromise> items,
                                DragOptions options, const Begin& begin);
    // Serves one request of a drop target: the promise leaves the table before its provider
    // starts on a thread of its own, whose outcome goes to `done`.
    Result<void> request(std::optional<std::uint64_t> key,
                         std::optional<std::filesystem::path> destination,
                         backend::FileDragDone done);
    // The drag is over: promises never asked for are released unused.
    void end(std::uint64_t session) { table_.discard(session); }

    std::size_t pending() const { return table_.size(); }

private:
    std::atomic<std::uint64_t> last_session_{0};
    PromiseTable table_;
};

// The one facility of the process, behind the public calls.
Facility& process_facility();

} // namespace keel::drag_out::detail
