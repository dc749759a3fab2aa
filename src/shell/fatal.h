#pragma once

#include <string>

namespace brix {

// A fatal stop at start: the message on standard error, exit status 101.
[[noreturn]] void fatal(const std::string& message);

} // namespace brix
