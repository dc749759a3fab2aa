#include "file_export/export_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace brix {

keel::Result<ExportFile, int> ExportFile::create(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return keel::fail(errno);
    }
    UniqueFd owned(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::unlink(path.c_str()); // created a moment ago; without its identity it cannot be kept
        return keel::fail(error);
    }
    return ExportFile(std::move(owned), path, st.st_dev, st.st_ino);
}

keel::Result<void, int> ExportFile::write_all(std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return keel::fail(errno);
        }
        if (n == 0) {
            return keel::fail(EIO); // no progress and no error: never spin on it
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

keel::Result<void, int> ExportFile::flush() {
    while (::fsync(fd_.get()) != 0) {
        if (errno != EINTR) {
            return keel::fail(errno);
        }
    }
    return {};
}

void ExportFile::remove() {
    // Compared while our descriptor still pins the inode, so its number cannot have been
    // given to a file that replaced ours.
    struct stat named {};
    if (fd_ && ::lstat(path_.c_str(), &named) == 0 && named.st_dev == device_ &&
        named.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
    close();
}

} // namespace brix
