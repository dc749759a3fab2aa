// Helpers for tests that run real child processes in temporary folders.
#pragma once

#include "desktop_process/spawn.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace brix::test {

// A fresh folder under the system temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Writes `content` to `file`, creating its parent folders; mode 0755 when `executable`.
void write_file(const std::filesystem::path& file, const std::string& content,
                bool executable = false);
// The file's whole content, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& file);

// Polls until `file` exists; false when `limit` passes first.
bool wait_for_file(const std::filesystem::path& file,
                   std::chrono::milliseconds limit = std::chrono::seconds(10));

// Spawns or throws the spawn error (which gtest reports as the test's failure).
ChildProcess spawn_or_throw(const SpawnRequest& request);

// Blocks until child `pid` has ended, leaving it uncollected.
void wait_until_ended_uncollected(int pid);
// True while `pid` is a child of this process that has not ended.
bool is_running_child(int pid);
// True when `pid` is no longer a child of this process: collected, nothing left behind.
bool is_collected(int pid);
// True when this process has no children at all.
bool has_no_children();

} // namespace brix::test
