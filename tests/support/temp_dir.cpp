/*
 * Creates a uniquely named directory and ties its lifetime to one object; an empty path marks an
 * object with nothing to delete.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace brix::test {

keel::Result<TempDir> TempDir::create() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/brix-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so `pattern` afterwards holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return keel::fail("mkdtemp failed for " + pattern);
    }
    return TempDir(pattern);
}

// Emptying the source keeps its destructor from deleting the directory that the new object now
// owns.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir::~TempDir() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace brix::test
