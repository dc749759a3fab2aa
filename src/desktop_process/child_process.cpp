/*
 * Follows one child process through waitpid until it is collected. adopt_child turns a raw id into
 * a handle; try_wait and wait then share the stored status, and whichever collects the child
 * records it, so later calls answer without a system call. This matters because the system may
 * reuse an id after collection.
 */
#include "desktop_process/child_process.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <utility>

namespace brix {

keel::Result<ChildProcess> adopt_child(int pid) {
    // 0 and negative ids stand for process groups in waitpid and kill, never for one child.
    if (pid <= 0) {
        return keel::fail("not a child process id: " + std::to_string(pid));
    }
    return ChildProcess(static_cast<std::uint32_t>(pid));
}

// std::exchange clears the source as well, since a plainly moved optional would still hold a value
// and the old handle would report an ended child.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)), status_(std::exchange(other.status_, std::nullopt)) {}

// A child held before the assignment is neither stopped nor collected.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    pid_ = std::exchange(other.pid_, 0);
    status_ = std::exchange(other.status_, std::nullopt);
    return *this;
}

ChildState ChildProcess::try_wait() {
    if (status_) {
        return ChildState::ended;
    }
    // waitpid takes 0 to mean any child in the caller's process group, so an emptied handle must
    // not reach it.
    if (pid_ == 0) {
        return ChildState::check_failed;
    }
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
        if (r > 0) {
            status_ = status;
            return ChildState::ended;
        }
        if (r == 0) {
            return ChildState::running;
        }
        if (errno != EINTR) {
            return ChildState::check_failed;
        }
    }
}

keel::Result<int> ChildProcess::wait() {
    if (status_) {
        return *status_;
    }
    if (pid_ == 0) {
        return keel::fail("no child to wait for");
    }
    for (;;) {
        int status = 0;
        if (::waitpid(static_cast<pid_t>(pid_), &status, 0) > 0) {
            status_ = status;
            return status;
        }
        if (errno != EINTR) {
            return keel::fail(std::string("waitpid: ") + std::strerror(errno));
        }
    }
}

} // namespace brix
