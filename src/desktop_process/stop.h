// Stopping a child this process owns: a terminate request, a grace period, then SIGKILL.
#pragma once

#include "desktop_process/child_process.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace brix {

inline constexpr std::chrono::nanoseconds STOP_GRACE_PERIOD =
    std::chrono::seconds(5) + std::chrono::nanoseconds(500'000'000);
inline constexpr std::chrono::milliseconds STOP_POLL_INTERVAL{50};

struct StopPolicy {
    // Run as `<terminate_command> -TERM <pid>`, output discarded, and waited for.
    std::filesystem::path terminate_command = "/bin/kill";
    std::chrono::nanoseconds grace_period = STOP_GRACE_PERIOD;
    std::chrono::nanoseconds poll_interval = STOP_POLL_INTERVAL;
};

// What a stop did, for callers that want to look.
struct StopOutcome {
    bool terminate_delivered = false; // the terminate command ran and exited with status 0
    bool kill_sent = false;
    std::optional<int> wait_status; // the child's wait status, when it was collected
};

// Asks the child to end, polls until the grace period is over, then kills it. Every child that
// ended is collected; the handle is released on return.
void stop_owned_child(ChildProcess child);
StopOutcome stop_owned_child(ChildProcess child, const StopPolicy& policy);

} // namespace brix
