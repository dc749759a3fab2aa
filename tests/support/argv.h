// The argument vector posix_spawn takes, for the helpers that start programs.
#pragma once

#include <string>
#include <vector>

namespace brix::test {

// Pointers into `words`, null-terminated; `words` must outlive the result.
inline std::vector<char*> argv_of(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

} // namespace brix::test
