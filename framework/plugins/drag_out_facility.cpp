/*
 * Carries a drag from its start to the writing of its files. Starting one stores the promises in
 * the table and gives the backend their keys; a later request takes one promise by key and runs
 * its provider on a detached thread. The session number groups the promises of one drag, so that
 * its end can discard the rest. The event callbacks hold a plain pointer to the facility, which
 * must outlive them.
 */
#include "drag_out_facility.h"

#include <exception>
#include <system_error>
#include <thread>

namespace keel::drag_out::detail {

namespace {

// Runs before anything is stored, so a refused list leaves no promise behind.
Result<void> check_items(const std::vector<FilePromise>& items) {
    if (items.empty())
        return fail("a drag needs at least one item");
    for (const auto& item : items) {
        // The drop target joins the name to a folder of its choosing.
        const auto& name = item.file_name;
        // The explicit length 2 keeps the NUL in the search set, which a plain literal would cut
        // off. "a/b" and ".." are refused; "a..b" passes.
        if (name.empty() || name == "." || name == ".." ||
            name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
            return fail("a drag item needs a plain file name");
        if (!item.provider || !*item.provider)
            return fail("a drag item has no provider");
    }
    return {};
}

// A throwing provider must not end the process from a detached thread.
Result<void> call_provider(const Provider& provider, const std::filesystem::path& destination) {
    try {
        return provider(destination);
    } catch (const std::exception& e) {
        return fail(std::string(e.what()));
    } catch (...) {
        return fail("the file could not be written");
    }
}

} // namespace

Result<std::uint64_t> Facility::start(std::string window_label, std::vector<FilePromise> items,
                                      DragOptions options, const Begin& begin) {
    const auto session = ++last_session_;
    if (auto checked = check_items(items); !checked)
        return fail(std::move(checked).error());

    backend::FileDragSpec spec;
    spec.window_label = std::move(window_label);
    spec.image = std::move(options.image);
    for (auto& item : items) {
        // Copied, since the promise moved into the table keeps its own name.
        auto name = item.file_name;
        spec.items.push_back({std::move(name), table_.add(session, std::move(item))});
    }
    items.clear();
    spec.events.request = [this](std::optional<std::uint64_t> key,
                                 std::optional<std::filesystem::path> destination,
                                 backend::FileDragDone done) {
        return request(key, std::move(destination), std::move(done));
    };
    spec.events.ended = [this, session] { end(session); };

    auto begun = begin(std::move(spec));
    if (!begun) {
        end(session);
        return fail(std::move(begun).error());
    }
    return session;
}

Result<void> Facility::request(std::optional<std::uint64_t> key,
                               std::optional<std::filesystem::path> destination,
                               backend::FileDragDone done) {
    // Key and destination are checked before the take, so a request lacking either does not use up
    // the promise.
    if (!key)
        return fail(std::string(missing_key));
    if (!destination)
        return fail(std::string(missing_destination));
    auto promise = table_.take(*key);
    if (!promise)
        return fail(std::string(no_longer_available));
    try {
        // Success here means only that the thread started; the provider's outcome reaches done, on
        // that thread. If the thread cannot start, the error is returned and done is not called.
        std::thread([provider = std::move(promise->provider), destination = std::move(*destination),
                     done = std::move(done)]() mutable {
            auto outcome = call_provider(*provider, destination);
            // Gives up this thread's share of the provider before reporting, so anything it alone
            // kept alive is gone when done runs.
            provider.reset();
            if (done)
                done(std::move(outcome));
        }).detach();
    } catch (const std::system_error& e) {
        return fail(std::string("cannot start writing the file: ") + e.what());
    }
    return {};
}

Facility& process_facility() {
    static Facility facility;
    return facility;
}

} // namespace keel::drag_out::detail
