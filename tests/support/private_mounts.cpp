/*
 * Gives tests throwaway file systems: enter the private namespace first, then mount, and let the
 * returned Mounted detach the mount when it is dropped. Failures come back as results with the
 * reason.
 */
#include "private_mounts.h"
#include "run_command.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace brix::test {

namespace {

// Must be called right after the failed system call, before anything else can change errno.
std::string reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

keel::Result<void> enter_private_mount_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        return keel::fail(reason("unshare(CLONE_NEWNS)"));
    }
    // A new namespace starts with copies of the existing mounts and their propagation, so under a
    // shared / later mounts would still reach the original namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return keel::fail(reason("making / private"));
    }
    return {};
}

// A moved-from object has an empty path, so only the last owner unmounts. MNT_DETACH works even
// while files there are still open.
Mounted::~Mounted() {
    if (!dir_.empty()) {
        ::umount2(dir_.c_str(), MNT_DETACH);
    }
}

keel::Result<Mounted> mount_tmpfs(const std::filesystem::path& dir, const std::string& options) {
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        return keel::fail(reason("mounting tmpfs"));
    }
    return Mounted(dir);
}

keel::Result<Mounted> mount_ext2_image(const std::filesystem::path& image,
                                       std::uintmax_t size_bytes,
                                       const std::filesystem::path& dir) {
    std::error_code error;
    { std::ofstream create(image); }
    std::filesystem::resize_file(image, size_bytes, error);
    if (error) {
        return keel::fail("cannot size " + image.string() + ": " + error.message());
    }
    if (auto made = run_command({"mkfs.ext2", "-q", "-F", image.string()}); !made) {
        return keel::fail(made.error());
    }
    // mount(8) sets the loop device up with auto-clear, so unmounting releases it.
    if (auto mounted = run_command(
            {"mount", "-t", "ext2", "-o", "loop,errors=continue", image.string(), dir.string()});
        !mounted) {
        return keel::fail(mounted.error());
    }
    return Mounted(dir);
}

} // namespace brix::test
