/*
 * Runs a callable on a POSIX thread with a chosen stack size and blocks until it ends.
 */
#include "deep_stack.h"

#include <pthread.h>

namespace keel::url::pattern {
namespace {

class ThreadAttributes {
public:
    ThreadAttributes() : ok_(pthread_attr_init(&attr_) == 0) {}
    ~ThreadAttributes() {
        if (ok_) {
            pthread_attr_destroy(&attr_);
        }
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    // Null when initialization failed, which run_with_stack checks before use.
    pthread_attr_t* get() { return ok_ ? &attr_ : nullptr; }

private:
    pthread_attr_t attr_{};
    bool ok_;
};

void* run_task(void* task) {
    (*static_cast<const std::function<void()>*>(task))();
    return nullptr;
}

} // namespace

bool run_with_stack(std::size_t stack_bytes, const std::function<void()>& task) {
    ThreadAttributes attributes;
    if (attributes.get() == nullptr ||
        pthread_attr_setstacksize(attributes.get(), stack_bytes) != 0) {
        return false;
    }
    pthread_t thread;
    // The thread receives a pointer to the caller's function, not a copy; joining below keeps that
    // object alive long enough. run_task restores the const removed for the void* parameter.
    if (pthread_create(&thread, attributes.get(), run_task,
                       const_cast<std::function<void()>*>(&task)) != 0) {
        return false;
    }
    return pthread_join(thread, nullptr) == 0;
}

} // namespace keel::url::pattern
