/*
 * Runs a context builder on a dedicated pthread so that the stack size can be chosen, then brings
 * the result back to the caller. The caller's frame holds the job, the thread fills it in, and the
 * join orders the two. Failures come back as a kind plus a message, which obtain_context turns
 * into a fatal stop.
 */
#include "shell/context_thread.h"
#include "shell/fatal.h"

#include <pthread.h>

#include <cstring>
#include <optional>

namespace brix {

namespace {

struct Job {
    const std::function<keel::Result<keel::Context>()>* build;
    // Empty until the builder has returned, so an empty value is told apart from a failed build.
    std::optional<keel::Result<keel::Context>> result;
};

void* run_job(void* arg) {
    auto* job = static_cast<Job*>(arg);
    pthread_setname_np(pthread_self(), "brix-context");
    job->result.emplace((*job->build)());
    return nullptr;
}

} // namespace

keel::Result<keel::Context, ContextThreadError>
context_on_thread(const std::function<keel::Result<keel::Context>()>& build,
                  std::size_t stack_size) {
    // The thread works on this local through a pointer, so no path may return between a successful
    // create and the join.
    Job job{&build, std::nullopt};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A refused size leaves rc non-zero, which skips the create and is reported as cannot_create.
    int rc = pthread_attr_setstacksize(&attr, stack_size);
    pthread_t thread{};
    if (rc == 0)
        rc = pthread_create(&thread, &attr, run_job, &job);
    pthread_attr_destroy(&attr);
    // The pthread calls return their error number instead of setting errno, so rc itself goes to
    // strerror.
    if (rc != 0)
        return keel::fail(
            ContextThreadError{ContextThreadFailure::cannot_create, std::strerror(rc)});
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result)
        return keel::fail(ContextThreadError{ContextThreadFailure::build_failed,
                                             job.result ? job.result->error() : "no result"});
    return std::move(**job.result);
}

keel::Context obtain_context(const std::function<keel::Result<keel::Context>()>& build,
                             std::size_t stack_size) {
    auto context = context_on_thread(build, stack_size);
    if (!context) {
        const auto& error = context.error();
        if (error.kind == ContextThreadFailure::cannot_create)
            fatal("unable to create thread with 8MiB stack: " + error.message);
        fatal("creating the generated application context failed: " + error.message);
    }
    return std::move(*context);
}

} // namespace brix
