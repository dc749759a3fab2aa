/*
 * Prints one line to standard error and ends the process through std::exit, so static destructors
 * still run.
 */
#include "shell/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace brix {

void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::exit(101);
}

} // namespace brix
