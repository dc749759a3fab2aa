/*
 * Keeps pending promises in a map, with each operation under one mutex. Keys start at 1 and come
 * from a single counter across all sessions, so an old key does not name a newer promise.
 */
#include "drag_out_table.h"

#include <vector>

namespace keel::drag_out::detail {

std::uint64_t PromiseTable::add(std::uint64_t session, FilePromise promise) {
    std::lock_guard lock(mutex_);
    auto key = ++last_key_;
    entries_.emplace(key, Entry{session, std::move(promise)});
    return key;
}

std::optional<FilePromise> PromiseTable::take(std::uint64_t key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end())
        return std::nullopt;
    // Moving out and erasing happen under the same lock, so of two requests with one key only the
    // first gets the promise.
    auto promise = std::move(it->second.promise);
    entries_.erase(it);
    return promise;
}

void PromiseTable::discard(std::uint64_t session) {
    // Providers are released after the lock is given up: their destructors are not ours.
    std::vector<FilePromise> dropped;
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.session == session) {
                dropped.push_back(std::move(it->second.promise));
                // erase returns the next entry, so the loop advances by itself only past entries
                // it keeps.
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }
}

std::size_t PromiseTable::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

} // namespace keel::drag_out::detail
