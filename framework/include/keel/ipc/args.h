// Reading a command's arguments, with the framework's rejection texts.
#pragma once

#include "keel/ipc/invocation.h"
#include "keel/result.h"

#include <string>
#include <string_view>

namespace keel::ipc {

// The string argument `key`; on failure the message to reject the call with.
Result<std::string> string_arg(const Invocation& call, std::string_view key);

} // namespace keel::ipc
