/*
 * Small helpers for polling outside state: a test typically passes `eventually` a condition that
 * rereads a file.
 */
#include "watch.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace brix::test {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // Constructing a std::string from a null pointer is undefined, hence the test.
    return value ? value : "";
}

std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool eventually(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tried before the clock, so one that already holds returns without sleeping;
    // a slow `done` can overrun the limit, since it is not interrupted.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace brix::test
