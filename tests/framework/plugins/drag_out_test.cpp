// The drag-out facility without a display: session numbers, the pending-promise table and the
// serving of requests on background threads.
#include "drag_out_facility.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace {

using keel::Result;
using keel::backend::FileDragSpec;
using keel::drag_out::FilePromise;
using keel::drag_out::make_file_promise;
using keel::drag_out::detail::Facility;
namespace fs = std::filesystem;

// Outcomes handed to the drop target, gathered from the providers' threads.
class Outcomes {
public:
    // The callback keeps a pointer to this object, so the object must outlive every request it was
    // handed to. Success is stored as "ok" and failure as its error text, which lets tests compare
    // plain strings.
    keel::backend::FileDragDone sink() {
        return [this](Result<void> outcome) {
            std::lock_guard lock(mutex_);
            got_.push_back(outcome ? std::string("ok") : outcome.error());
            changed_.notify_all();
        };
    }
    // A generous bound only so that a fault fails the test instead of hanging it.
    std::vector<std::string> wait_for(size_t count) {
        std::unique_lock lock(mutex_);
        // The condition is tested before sleeping, so outcomes that arrived earlier count. On a
        // timeout the shorter list is returned and the caller's comparison fails.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return got_.size() >= count; });
        return got_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> got_;
};

// A backend that accepts every drag and keeps its spec, so a test can play the drop target.
class Drags : public ::testing::Test {
protected:
    // The callback plays the backend: it stores the spec and reports success, which the facility
    // takes as a drag under way.
    Result<std::uint64_t> start(std::vector<FilePromise> items) {
        return facility.start("main", std::move(items), {}, [this](FileDragSpec spec) {
            specs.push_back(std::move(spec));
            return Result<void>{};
        });
    }
    // Asks for the first item of the drag only. The returned result says whether the request was
    // accepted; what the provider made of it arrives separately through the sink.
    Result<void> request(const FileDragSpec& spec, std::optional<fs::path> destination) {
        return spec.events.request(spec.items.at(0).key, std::move(destination), outcomes.sink());
    }

    Facility facility;
    // One entry per accepted drag in the order they were started, so at(0) is the first drag of a
    // test.
    std::vector<FileDragSpec> specs;
    Outcomes outcomes;
};

// A promise whose provider writes nothing and reports success, for tests that care only about the
// bookkeeping.
FilePromise writes_ok(std::string name) {
    return make_file_promise(std::move(name), [](const fs::path&) { return Result<void>{}; });
}

// The accepted "a" gets 1, the refused "b" uses up 2, the empty list uses up 3, and so "c" gets 4.
TEST(DragSessions, NumbersStartAtOneAndCountEveryAttempt) {
    Facility facility;
    auto accept = [](FileDragSpec) { return Result<void>{}; };
    auto refuse = [](FileDragSpec) { return Result<void>(keel::fail("no mouse button is held")); };

    auto first = facility.start("main", {writes_ok("a")}, {}, accept);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, 1u);
    auto refused = facility.start("main", {writes_ok("b")}, {}, refuse);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no mouse button is held");
    auto nothing = facility.start("main", {}, {}, accept); // refused before the backend
    EXPECT_FALSE(nothing);
    auto next = facility.start("main", {writes_ok("c")}, {}, accept);
    ASSERT_TRUE(next);
    EXPECT_EQ(*next, 4u);
}

TEST(DragSessions, NumbersStayDistinctAcrossThreads) {
    Facility facility;
    std::mutex mutex;
    std::set<std::uint64_t> seen;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                auto n = facility.start("main", {writes_ok("x")}, {},
                                        [](FileDragSpec) { return Result<void>{}; });
                // Guards only the test's own set. The start call stays outside the lock so that
                // the threads really do overlap inside the facility.
                std::lock_guard lock(mutex);
                seen.insert(*n);
            }
        });
    for (auto& t : threads)
        t.join();
    // Eight threads with 100 starts each make 800 numbers. A set of 800 has no duplicates, and
    // with 1 as the lowest and 800 as the highest it has no gaps either.
    ASSERT_EQ(seen.size(), 800u);
    EXPECT_EQ(*seen.begin(), 1u);
    EXPECT_EQ(*seen.rbegin(), 800u);
}

// The drop target joins the name to its folder, so only a plain name is offered.
TEST(DragSessions, ItemsNeedAPlainNameAndAProvider) {
    Facility facility;
    bool reached = false;
    auto begin = [&](FileDragSpec) {
        reached = true;
        return Result<void>{};
    };
    // A null provider is refused at the start, not when the file is asked for.
    EXPECT_FALSE(facility.start("main", {FilePromise{"a", nullptr}}, {}, begin));
    for (const auto* name : {"", ".", "..", "../a.txt", "dir/a.txt"})
        EXPECT_FALSE(facility.start("main", {writes_ok(name)}, {}, begin)) << name;
    // The explicit length of 3 keeps the zero byte inside the string; built from the literal
    // alone, the name would end after "a".
    EXPECT_FALSE(facility.start("main", {writes_ok(std::string("a\0b", 3))}, {}, begin));
    // The refusals above must happen before the backend is called and must leave nothing in the
    // table.
    EXPECT_FALSE(reached);
    EXPECT_EQ(facility.pending(), 0u);
    // Only the exact names "." and ".." are special: three dots, a leading dot and a single space
    // pass, and so do a colon and a backslash.
    for (const auto* name : {"...", ".hidden", " ", "a:b\\c.txt"})
        EXPECT_TRUE(facility.start("main", {writes_ok(name)}, {}, begin)) << name;
}

TEST_F(Drags, BackendGetsNamesKeysAndOptions) {
    keel::drag_out::DragOptions options;
    options.image = keel::Image{1, 1, {1, 2, 3, 4}};
    FileDragSpec seen;
    // Goes to the facility directly, because the fixture's helper fixes the window label and
    // passes default options.
    ASSERT_TRUE(facility.start("side", {writes_ok("a.txt"), writes_ok("b.txt")}, options,
                               [&](FileDragSpec spec) {
                                   seen = std::move(spec);
                                   return Result<void>{};
                               }));
    EXPECT_EQ(seen.window_label, "side");
    ASSERT_EQ(seen.items.size(), 2u);
    EXPECT_EQ(seen.items[0].file_name, "a.txt");
    EXPECT_EQ(seen.items[1].file_name, "b.txt");
    // A request names its item by key alone, so two items of one drag must not share one.
    EXPECT_NE(seen.items[0].key, seen.items[1].key);
    ASSERT_TRUE(seen.image);
    EXPECT_EQ(seen.image->rgba, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    // The table counts items and not drags: one drag with two files leaves two entries.
    EXPECT_EQ(facility.pending(), 2u);
}

TEST_F(Drags, PromiseLeavesTheTableBeforeItsProviderRuns) {
    // Starts empty so that a provider that never ran is not mistaken for one that saw zero pending
    // promises.
    std::optional<size_t> pending_in_provider;
    fs::path written_to;
    ASSERT_TRUE(start({make_file_promise("a.txt", [&](const fs::path& destination) {
        // Calls back into the facility from the provider, so a provider must be able to do this
        // without blocking.
        pending_in_provider = facility.pending();
        written_to = destination;
        return Result<void>{};
    })}));
    ASSERT_EQ(facility.pending(), 1u);
    ASSERT_TRUE(request(specs.at(0), "/drop/a.txt"));
    // Waiting for the outcome comes first because the provider sets both locals on another thread;
    // they are read only after it has finished.
    EXPECT_EQ(outcomes.wait_for(1), std::vector<std::string>{"ok"});
    EXPECT_EQ(pending_in_provider, 0u);
    EXPECT_EQ(written_to, "/drop/a.txt");
}

TEST_F(Drags, SecondRequestForAPromiseIsRefused) {
    int calls = 0;
    ASSERT_TRUE(start({make_file_promise("a.txt", [&](const fs::path&) {
        ++calls;
        return Result<void>{};
    })}));
    ASSERT_TRUE(request(specs.at(0), "/drop/a.txt"));
    // Refused by the request call itself, whether or not the first provider has finished. The
    // refused request therefore adds no outcome, and waiting for one is enough before reading the
    // counter.
    auto again = request(specs.at(0), "/drop/a.txt");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "this drag item is no longer available");
    outcomes.wait_for(1);
    EXPECT_EQ(calls, 1);
}

// A request the facility cannot serve leaves the promise for a later, complete one.
TEST_F(Drags, IncompleteRequestsAreRefusedAndKeepThePromise) {
    ASSERT_TRUE(start({writes_ok("a.txt")}));
    const auto key = specs.at(0).items.at(0).key;
    struct Row {
        std::optional<std::uint64_t> key;
        std::optional<fs::path> destination;
        const char* message;
    };
    // When both parts are missing, the key is the one reported. The table holds a single promise,
    // so key + 1000 matches nothing and gets the same message as a promise already used.
    const Row rows[] = {
        {std::nullopt, fs::path("/drop/a.txt"), "missing promise key"},
        {key, std::nullopt, "missing destination"},
        {std::nullopt, std::nullopt, "missing promise key"},
        {key + 1000, fs::path("/drop/a.txt"), "this drag item is no longer available"},
    };
    for (const auto& row : rows) {
        auto answer = specs.at(0).events.request(row.key, row.destination, outcomes.sink());
        ASSERT_FALSE(answer) << row.message;
        EXPECT_EQ(answer.error(), row.message);
        // Checked in each round, since a row that used up the promise would change what the
        // following rows see.
        EXPECT_EQ(facility.pending(), 1u) << row.message;
    }
    EXPECT_TRUE(request(specs.at(0), "/drop/a.txt"));
    EXPECT_EQ(outcomes.wait_for(1), std::vector<std::string>{"ok"});
}

TEST_F(Drags, DragEndingWithoutADropReleasesProvidersUnused) {
    bool called = false;
    auto promise = make_file_promise("a.txt", [&](const fs::path&) {
        called = true;
        return Result<void>{};
    });
    // Watches the provider without keeping it alive. The promise is moved into the drag below so
    // that the test holds no owning reference that would hide a leak.
    std::weak_ptr<const keel::drag_out::Provider> provider = promise.provider;
    ASSERT_TRUE(start({std::move(promise)}));
    EXPECT_FALSE(provider.expired());
    specs.at(0).events.ended();
    // The spec is still stored in the fixture at this point, so expiry also shows that the spec
    // does not own the provider.
    EXPECT_TRUE(provider.expired());
    EXPECT_EQ(facility.pending(), 0u);
    // The backend may still hold the spec after the drag has ended, so a late request has to be
    // refused and must not reach the released provider.
    auto late = request(specs.at(0), "/drop/a.txt");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "this drag item is no longer available");
    EXPECT_FALSE(called);
}

TEST_F(Drags, EndingOneDragKeepsTheOthersPromises) {
    ASSERT_TRUE(start({writes_ok("a.txt")}));
    ASSERT_TRUE(start({writes_ok("b.txt")}));
    // Two promises are pending before this and one after: ending a drag removes the entries of
    // that drag only, and the second can still be served.
    specs.at(0).events.ended();
    EXPECT_EQ(facility.pending(), 1u);
    EXPECT_TRUE(request(specs.at(1), "/drop/b.txt"));
    EXPECT_EQ(outcomes.wait_for(1), std::vector<std::string>{"ok"});
}

TEST(DragStartFailure, ReleasesTheProviders) {
    Facility facility;
    auto promise = writes_ok("a.txt");
    std::weak_ptr<const keel::drag_out::Provider> provider = promise.provider;
    // The backend refuses after the promise has been handed over, so the facility has to take it
    // out of the table again. The drag never began, and no ended event is sent here to do that.
    auto started = facility.start("main", {std::move(promise)}, {}, [](FileDragSpec) {
        return Result<void>(keel::fail("the window has no native window"));
    });
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), "the window has no native window");
    EXPECT_TRUE(provider.expired());
    EXPECT_EQ(facility.pending(), 0u);
}

// Each provider waits until the other has started: served one after the other, neither could
// finish.
TEST_F(Drags, ProvidersRunAtTheSameTime) {
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    // Both promises use this one function and share the counter by reference. The first provider
    // raises it to 1 and waits, which releases the mutex; the second raises it to 2 and wakes the
    // first, so both return success.
    auto meets_the_other = [&](const fs::path&) -> Result<void> {
        std::unique_lock lock(mutex);
        ++started;
        changed.notify_all();
        // If the providers were served in turn, the first would time out here and its error text
        // would stand in place of "ok" in the outcomes.
        if (!changed.wait_for(lock, std::chrono::seconds(60), [&] { return started == 2; }))
            return keel::fail("the other provider never started");
        return {};
    };
    ASSERT_TRUE(start({make_file_promise("a.txt", meets_the_other)}));
    ASSERT_TRUE(start({make_file_promise("b.txt", meets_the_other)}));
    ASSERT_TRUE(request(specs.at(0), "/drop/a.txt"));
    ASSERT_TRUE(request(specs.at(1), "/drop/b.txt"));
    // Both outcomes are the same text, so the order in which the providers finish does not matter.
    EXPECT_EQ(outcomes.wait_for(2), (std::vector<std::string>{"ok", "ok"}));
}

// The failure description is what the backend reports to the user; the page is told nothing.
TEST_F(Drags, ProviderFailureReachesTheDropTarget) {
    struct Row {
        const char* name;
        keel::drag_out::Provider provider;
        const char* outcome;
    };
    // A returned error and a thrown exception reach the drop target in the same form, the latter
    // as its what() text. The exception has to be caught on the provider's thread, since one
    // escaping a std::thread ends the process.
    const Row rows[] = {
        {"fails.txt", [](const fs::path&) { return Result<void>(keel::fail("link expired")); },
         "link expired"},
        {"throws.txt",
         [](const fs::path&) -> Result<void> { throw std::runtime_error("disk on fire"); },
         "disk on fire"},
        {"works.txt", [](const fs::path&) { return Result<void>{}; }, "ok"},
    };
    for (const auto& row : rows) {
        // A fresh collector for each row, so that waiting for one outcome cannot be satisfied by
        // an earlier row.
        Outcomes one;
        ASSERT_TRUE(start({make_file_promise(row.name, row.provider)}));
        // The fixture appends each accepted spec, so the last one belongs to the drag started just
        // above.
        ASSERT_TRUE(specs.back().events.request(specs.back().items.at(0).key,
                                                fs::path("/drop") / row.name, one.sink()));
        EXPECT_EQ(one.wait_for(1), std::vector<std::string>{row.outcome}) << row.name;
    }
}

} // namespace
