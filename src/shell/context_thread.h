// Builds the application context on a thread of its own with a large stack.
#pragma once

#include "keel/app/context.h"
#include "keel/result.h"

#include <cstddef>
#include <functional>

namespace brix {

inline constexpr std::size_t CONTEXT_THREAD_STACK = 8u << 20; // 8 MiB

enum class ContextThreadFailure { cannot_create, build_failed };

struct ContextThreadError {
    ContextThreadFailure kind;
    std::string message;
};

// context_on_thread, with the fatal stops of start-up: exit status 101 when the thread cannot be
// created or the build fails.
keel::Context obtain_context(const std::function<keel::Result<keel::Context>()>& build,
                             std::size_t stack_size = CONTEXT_THREAD_STACK);

// Runs `build` on a new thread with `stack_size` bytes of stack and waits for it.
keel::Result<keel::Context, ContextThreadError>
context_on_thread(const std::function<keel::Result<keel::Context>()>& build,
                  std::size_t stack_size = CONTEXT_THREAD_STACK);

} // namespace brix
