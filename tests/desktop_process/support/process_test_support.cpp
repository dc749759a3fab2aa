/*
 * Gives the process tests temporary folders, file access and ways to look at child processes. The
 * process checks call waitid with WNOWAIT, so looking never takes a status away from the code
 * under test. Set-up failures in TempDir and spawn_or_throw are thrown, while wait_for_file
 * reports a time-out through its return value.
 */
#include "process_test_support.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

namespace brix::test {

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so it needs a string that it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "brix-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // Resolves symbolic links, so that the path equals what `pwd -P` prints in a child.
    path_ = std::filesystem::canonical(pattern);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The form with an error code does not throw on a failed removal, which would be fatal in a
    // destructor.
    std::filesystem::remove_all(path_, ec);
}

void write_file(const std::filesystem::path& file, const std::string& content, bool executable) {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary and closes at the end of this statement. A script still open for
    // writing could not be executed.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    if (executable) {
        using std::filesystem::perms;
        std::filesystem::permissions(file, perms::owner_all | perms::group_read |
                                               perms::group_exec | perms::others_read |
                                               perms::others_exec);
    }
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool wait_for_file(const std::filesystem::path& file, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(file)) {
        // Checked after looking for the file, so even a limit of zero looks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ChildProcess spawn_or_throw(const SpawnRequest& request) {
    auto child = spawn_child(request);
    if (!child) {
        throw std::runtime_error(child.error());
    }
    return std::move(*child);
}

void wait_until_ended_uncollected(int pid) {
    siginfo_t info{};
    // Retries only when a signal interrupts the call; any other error, such as no such child, ends
    // the loop.
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
}

bool is_running_child(int pid) {
    siginfo_t info{};
    // With WNOHANG the call succeeds and leaves si_pid at 0 when the child exists but has not
    // ended. An ended child gives its pid, and a collected one an error.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// WNOWAIT: looking must not collect what the code under test left behind.
bool is_collected(int pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == -1 &&
           errno == ECHILD;
}

bool has_no_children() {
    siginfo_t info{};
    // With P_ALL the id is ignored. A running or a zombie child makes the call succeed; only
    // ECHILD means that there is none.
    return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

} // namespace brix::test
