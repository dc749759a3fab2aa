#pragma once

#include <string>
#include <vector>

namespace keel {

// This process's command line, program name first, as the kernel keeps it.
std::vector<std::string> process_arguments();

} // namespace keel
