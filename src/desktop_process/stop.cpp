/*
 * Ends a child in stages and records which of them took effect. stop_owned_child takes the handle
 * by value, and stop and kill_and_collect work on it and on one shared outcome. Each check also
 * collects a child that has ended, so the wait status can be read from the handle at the end.
 */
#include "desktop_process/stop.h"

#include "desktop_process/spawn.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>

namespace brix {
namespace {

// Waits for the command without a time limit. True means that the command succeeded, not that the
// child has ended.
bool request_terminate(const std::filesystem::path& command, std::uint32_t pid) {
    auto terminator = spawn_child(SpawnRequest{
        .program = command,
        .args = {"-TERM", std::to_string(pid)},
        .discard_output = true,
    });
    if (!terminator) {
        return false;
    }
    auto status = terminator->wait();
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// True when the child is still running; an ended child is collected by the check.
bool still_running(ChildProcess& child) {
    return child.try_wait() == ChildState::running;
}

void kill_and_collect(ChildProcess& child, StopOutcome& outcome) {
    // Also returns when the check fails, so no signal goes to an id that may no longer belong to
    // this child.
    if (!still_running(child)) {
        return;
    }
    if (::kill(static_cast<pid_t>(child.pid()), SIGKILL) != 0) {
        return;
    }
    outcome.kill_sent = true;
    (void)child.wait();
}

void stop(ChildProcess& child, const StopPolicy& policy, StopOutcome& outcome) {
    if (!still_running(child)) {
        return;
    }
    outcome.terminate_delivered = request_terminate(policy.terminate_command, child.pid());
    // Without a delivered request there is nothing to wait for, and the kill follows at once.
    if (outcome.terminate_delivered) {
        const auto deadline = std::chrono::steady_clock::now() + policy.grace_period;
        // With the default policy, 5.5 seconds at 50 ms a step allow about 110 checks.
        while (std::chrono::steady_clock::now() < deadline) {
            if (!still_running(child)) {
                return;
            }
            std::this_thread::sleep_for(policy.poll_interval);
        }
    }
    kill_and_collect(child, outcome);
}

} // namespace

StopOutcome stop_owned_child(ChildProcess child, const StopPolicy& policy) {
    StopOutcome outcome;
    stop(child, policy, outcome);
    outcome.wait_status = child.status();
    return outcome;
}

void stop_owned_child(ChildProcess child) {
    (void)stop_owned_child(std::move(child), StopPolicy{});
}

} // namespace brix
