// Watching, from a test's own thread, what a page or a helper program does elsewhere.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brix::test {

// The environment variable `name`, or "" when it is not set.
std::string env(const char* name);

// The lines of `file` as they are now (none when it does not exist yet).
std::vector<std::string> lines_of(const std::filesystem::path& file);

// Waits until `done` holds; false if it never did. The bound (30 s) only keeps a fault from
// hanging the test.
bool eventually(const std::function<bool()>& done);

} // namespace brix::test
