// The exported file while it is written: created new at the destination, and removed again
// only while the destination still names it.
#pragma once

#include "file_export/unique_fd.h"
#include "keel/result.h"

#include <sys/types.h>

#include <filesystem>
#include <span>

namespace brix {

class ExportFile {
public:
    // Creates the file for writing only, mode 0666 before the umask. Fails (with errno) when
    // anything at all exists at the path, a dangling symbolic link included.
    static keel::Result<ExportFile, int> create(const std::filesystem::path& path);

    // Writes all of `bytes`, continuing after short writes and signals.
    keel::Result<void, int> write_all(std::span<const char> bytes);
    // Flushes the data to stable storage (fsync asks the device to empty its cache too).
    keel::Result<void, int> flush();
    // Unlinks the path if it still names this file, then closes. Errors are ignored: the file
    // may have been moved or replaced by someone else, which is theirs to keep.
    void remove();
    void close() { fd_.reset(); }

private:
    ExportFile(UniqueFd fd, const std::filesystem::path& path, dev_t device, ino_t inode)
        : fd_(std::move(fd)), path_(path), device_(device), inode_(inode) {}

    UniqueFd fd_;
    std::filesystem::path path_;
    dev_t device_;
    ino_t inode_;
};

} // namespace brix
