#pragma once

#include <optional>
#include <string>

namespace keel {

enum class RunEventKind {
    ready,          // windows exist and the setup step has run
    exit_requested, // the loop is about to end; never prevented
    exit,           // the loop has ended
    window_closed,
};

struct RunEvent {
    RunEventKind kind;
    std::optional<int> code;  // exit_requested: the requested status
    std::string window_label; // window_closed
};

} // namespace keel
