/*
 * Reads the process's own arguments from /proc, where each one ends in a NUL byte; if the file
 * cannot be read, the list is empty.
 */
#include "keel/app/process_arguments.h"

#include <fstream>
#include <iterator>

namespace keel {

std::vector<std::string> process_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        // Empty arguments survive: the bytes a, NUL, NUL, b, NUL give "a", "" and "b".
        auto end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

} // namespace keel
