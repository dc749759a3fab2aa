// The state slot holding the running local AI service, if any.
#pragma once

#include "desktop_process/child_process.h"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace brix {

// A lock-guarded optional child handle. A holder that leaves by an exception poisons the lock;
// from then on every access does nothing and the slot keeps what it held.
class LocalAiChild {
public:
    LocalAiChild() = default;
    LocalAiChild(const LocalAiChild&) = delete;
    LocalAiChild& operator=(const LocalAiChild&) = delete;

    // Runs f(std::optional<ChildProcess>&) under the lock. False, without calling f, when the
    // lock is poisoned.
    template <class F> bool with(F&& f) {
        std::lock_guard lock(mutex_);
        if (poisoned_) {
            return false;
        }
        PoisonOnUnwind guard(poisoned_);
        std::forward<F>(f)(child_);
        return true;
    }

    bool poisoned() {
        std::lock_guard lock(mutex_);
        return poisoned_;
    }

private:
    // Destroyed before the lock is released, so the mark is set while it is still held.
    class PoisonOnUnwind {
    public:
        explicit PoisonOnUnwind(bool& flag) : flag_(flag) {}
        ~PoisonOnUnwind() {
            if (std::uncaught_exceptions() > entered_) {
                flag_ = true;
            }
        }
        PoisonOnUnwind(const PoisonOnUnwind&) = delete;
        PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;

    private:
        bool& flag_;
        int entered_ = std::uncaught_exceptions();
    };

    std::mutex mutex_;
    bool poisoned_ = false;
    std::optional<ChildProcess> child_;
};

} // namespace brix
