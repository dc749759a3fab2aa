// The drag-out facility's pending promises: each waits here until its drop target asks for it
// once, or until its drag ends without that request.
#pragma once

#include "keel/plugins/drag_out.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

namespace keel::drag_out::detail {

// Locked: the backend's requests come on the main thread, starts may come from any thread.
class PromiseTable {
public:
    // Holds `promise` for drag `session`; answers the key that names it in requests.
    std::uint64_t add(std::uint64_t session, FilePromise promise);
    // Takes the promise out, so it can be served only once; nothing when it was already taken
    // or discarded.
    std::optional<FilePromise> take(std::uint64_t key);
    // Drops every promise of the session still held, releasing their providers.
    void discard(std::uint64_t session);
    std::size_t size() const;

private:
    struct Entry {
        std::uint64_t session;
        FilePromise promise;
    };
    mutable std::mutex mutex_;
    std::uint64_t last_key_ = 0;
    std::map<std::uint64_t, Entry> entries_;
};

} // namespace keel::drag_out::detail
