// Writing a generator's result to the file named on its command line.
#pragma once

#include <keel/result.h>

#include <span>
#include <string>
#include <vector>

namespace brix::icons {

keel::Result<void> write_file(const std::string& path, std::span<const unsigned char> bytes);

// The generators' common main: `produce` makes the bytes, which go to argv[1].
int run_generator(int argc, char** argv, keel::Result<std::vector<unsigned char>> (*produce)());

} // namespace brix::icons
