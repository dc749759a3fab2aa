// Mounts that only the test process sees, gone when it exits (tests that need a small or
// failing file system). They need CAP_SYS_ADMIN; callers skip when it is missing.
#pragma once

#include "keel/result.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

namespace brix::test {

// Moves the calling thread (and what it starts later) into a mount namespace of its own,
// with propagation to the original one turned off.
keel::Result<void> enter_private_mount_namespace();

// A mount made by the test, detached again when dropped.
class Mounted {
public:
    explicit Mounted(std::filesystem::path dir) : dir_(std::move(dir)) {}
    Mounted(Mounted&& other) noexcept : dir_(std::exchange(other.dir_, {})) {}
    Mounted& operator=(Mounted&&) = delete;
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted();

private:
    std::filesystem::path dir_;
};

// Mounts a tmpfs on `dir` with the given options ("size=256k", "nr_inodes=1", ...).
keel::Result<Mounted> mount_tmpfs(const std::filesystem::path& dir, const std::string& options);

// Makes an ext2 file system of `size_bytes` in the sparse file `image` and mounts it on `dir`
// through a loop device (released again on unmount). Writes that the file system accepts fail
// later, at write-back, when the folder holding `image` runs out of space.
keel::Result<Mounted> mount_ext2_image(const std::filesystem::path& image,
                                       std::uintmax_t size_bytes, const std::filesystem::path& dir);

} // namespace brix::test
