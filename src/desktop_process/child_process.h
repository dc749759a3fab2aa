// Handle of a child process this process started: its id and, once collected, its wait status.
#pragma once

#include "keel/result.h"

#include <cstdint>
#include <optional>

namespace brix {

enum class ChildState {
    ended,        // the child has ended and is collected; status() holds its wait status
    running,      // the child has not ended yet
    check_failed, // the check itself failed (for example the child was collected elsewhere)
};

// Owns the right to collect one child. The child's standard streams are never piped, so the
// handle holds no descriptors; dropping it leaves the process running (and uncollected).
class ChildProcess {
public:
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess() = default;

    std::uint32_t pid() const { return pid_; }
    // The wait status (as from waitpid) once the child has been collected.
    std::optional<int> status() const { return status_; }

    // Checks without blocking whether the child has ended, collecting it if so.
    ChildState try_wait();
    // Blocks until the child has ended and returns its wait status.
    keel::Result<int> wait();

private:
    friend keel::Result<ChildProcess> adopt_child(int pid);
    explicit ChildProcess(std::uint32_t pid) : pid_(pid) {}

    std::uint32_t pid_; // 0 once moved from: no child, every check fails
    std::optional<int> status_;
};

// Wraps a process id returned by a successful spawn; refuses ids that do not name one child.
keel::Result<ChildProcess> adopt_child(int pid);

} // namespace brix
