// Runs a program to completion, as tests need for openssl, mkfs and the like.
#pragma once

#include "keel/result.h"

#include <string>
#include <vector>

namespace brix::test {

// Runs argv (argv[0] looked up in PATH) with output discarded; fails unless it exits with 0.
keel::Result<void> run_command(const std::vector<std::string>& argv);

} // namespace brix::test
