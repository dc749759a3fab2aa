// std::regex matches by recursion, one or more frames per input byte. Long inputs are matched
// on a helper thread whose stack is sized for them instead of on the caller's.
#pragma once

#include <cstddef>
#include <functional>

namespace keel::url::pattern {

// Runs `task` on a new thread with a stack of `stack_bytes` and waits for it to finish.
// Returns false, without running the task, when the thread cannot be started. `task` must not
// throw.
bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& task);

} // namespace keel::url::pattern
