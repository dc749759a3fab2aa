/*
 * Gives the generators a shared command line: produce the bytes in memory, write them to the named
 * file, and turn a failure into a message and an exit code.
 */
#include "output.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace brix::icons {

keel::Result<void> write_file(const std::string& path, std::span<const unsigned char> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so an error such as a full disk shows in the stream
    // state before it is tested.
    out.close();
    if (!out)
        return keel::fail("cannot write " + path);
    return {};
}

int run_generator(int argc, char** argv, keel::Result<std::vector<unsigned char>> (*produce)()) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argc > 0 ? argv[0] : "generator");
        return 2;
    }
    // The bytes are made before the output is opened, so a failed generator leaves an existing
    // file untouched.
    auto bytes = produce();
    if (!bytes) {
        std::fprintf(stderr, "%s: %s\n", argv[0], bytes.error().c_str());
        return 1;
    }
    if (auto written = write_file(argv[1], *bytes); !written) {
        std::fprintf(stderr, "%s: %s\n", argv[0], written.error().c_str());
        return 1;
    }
    return 0;
}

} // namespace brix::icons
