/*
 * Tests the slot that holds the child process and the function that stops the child at exit, using
 * real sleep processes. Code reaches the stored child through a callback given to with(), which
 * returns whether the callback was run. An exception that leaves the callback poisons the slot,
 * and from then on both with() and stop_local_ai leave the child alone. Tests that do not stop the
 * child through the slot kill and collect it themselves.
 */
#include "shell/local_ai/local_ai_child.h"
#include "shell/local_ai/stop_local_ai.h"
#include "support/process_test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>

namespace brix {
namespace {

// Thirty seconds outlasts a test, and a child left behind by a failed test still ends by itself.
ChildProcess sleeper() {
    return test::spawn_or_throw({.program = "/bin/sleep", .args = {"30"}});
}

// Waiting removes the killed child from the process table; without it, a later has_no_children
// check in the same process would still find it.
void kill_and_collect(int pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Puts a running child in the slot, returns its id.
int fill(LocalAiChild& slot) {
    ChildProcess child = sleeper();
    // Read the id before the move below, which hands the child over to the slot.
    const int pid = static_cast<int>(child.pid());
    EXPECT_TRUE(slot.with([&](std::optional<ChildProcess>& c) { c = std::move(child); }));
    return pid;
}

void poison(LocalAiChild& slot) {
    // The exception must also reach the caller, not just mark the slot.
    EXPECT_THROW(slot.with([](std::optional<ChildProcess>&) { throw std::runtime_error("x"); }),
                 std::runtime_error);
}

TEST(LocalAiChild, KeepsWhatWasStored) {
    LocalAiChild slot;
    const int pid = fill(slot);
    std::optional<std::uint32_t> seen;
    EXPECT_TRUE(slot.with([&](std::optional<ChildProcess>& c) {
        if (c) {
            seen = c->pid();
        }
    }));
    // An empty optional equals no number, so this fails too when the slot was empty.
    EXPECT_EQ(seen, static_cast<std::uint32_t>(pid));
    EXPECT_FALSE(slot.poisoned());
    kill_and_collect(pid);
}

TEST(LocalAiChild, AnExceptionWhileHoldingPoisonsAndLaterAccessDoesNothing) {
    LocalAiChild slot;
    const int pid = fill(slot);
    poison(slot);
    EXPECT_TRUE(slot.poisoned());

    bool called = false;
    EXPECT_FALSE(slot.with([&](std::optional<ChildProcess>& c) {
        called = true;
        c.reset();
    }));
    EXPECT_FALSE(called);

    // Stopping at exit does nothing either: the service runs on.
    stop_local_ai(slot);
    EXPECT_TRUE(test::is_running_child(pid));
    kill_and_collect(pid);
}

TEST(LocalAiChild, AnExceptionHandledInsideDoesNotPoison) {
    LocalAiChild slot;
    EXPECT_TRUE(slot.with([](std::optional<ChildProcess>&) {
        try {
            throw std::runtime_error("handled");
        } catch (const std::runtime_error&) {
        }
    }));
    EXPECT_FALSE(slot.poisoned());
}

// Access from a destructor while an unrelated exception unwinds is not a failure of the holder.
TEST(LocalAiChild, AccessDuringUnrelatedUnwindingDoesNotPoison) {
    LocalAiChild slot;
    bool ran = false;
    struct UsesSlotOnDestruction {
        LocalAiChild& slot;
        bool& ran;
        // Runs while the exception is still in flight. A slot that merely asked whether some
        // exception is active would poison itself here, although its callback returned normally.
        ~UsesSlotOnDestruction() {
            ran = slot.with([](std::optional<ChildProcess>&) {});
        }
    };
    try {
        UsesSlotOnDestruction user{slot, ran};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(ran);
    EXPECT_FALSE(slot.poisoned());
}

TEST(StopLocalAi, StopsTheServiceAndEmptiesTheSlot) {
    LocalAiChild slot;
    const int pid = fill(slot);
    stop_local_ai(slot);
    EXPECT_TRUE(test::is_collected(pid));
    // Starts as false, so a callback that never ran cannot pass for an empty slot.
    bool empty = false;
    EXPECT_TRUE(slot.with([&](std::optional<ChildProcess>& c) { empty = !c; }));
    EXPECT_TRUE(empty);
}

TEST(StopLocalAi, EmptySlotStaysEmpty) {
    LocalAiChild slot;
    stop_local_ai(slot);
    bool empty = false;
    EXPECT_TRUE(slot.with([&](std::optional<ChildProcess>& c) { empty = !c; }));
    EXPECT_TRUE(empty);
    EXPECT_TRUE(test::has_no_children());
}

} // namespace
} // namespace brix
