/*
 * Checks that obtain_context runs a build function on a separate, named thread with a large stack
 * and returns the context it made. When the build fails or the thread cannot be created, the
 * process must end with status 101 and a message.
 */
#include "shell/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstring>
#include <limits>

namespace {

// The statement runs in a child process, and the last argument is a pattern for its error output.
TEST(ContextThreadDeathTest, FailingBuildEndsWithStatus101) {
    EXPECT_EXIT(
        brix::obtain_context([] { return keel::Result<keel::Context>(keel::fail("boom")); }),
        ::testing::ExitedWithCode(101), "creating the generated application context failed: boom");
}

TEST(ContextThreadDeathTest, ThreadThatCannotBeCreatedEndsWithStatus101) {
    auto build = [] { return keel::Result<keel::Context>(keel::Context{}); };
    // Half of the address range cannot be reserved as a stack, so creating the thread fails. The
    // message says 8MiB whatever size is passed.
    EXPECT_EXIT(brix::obtain_context(build, std::numeric_limits<std::size_t>::max() / 2),
                ::testing::ExitedWithCode(101), "unable to create thread with 8MiB stack: .+");
}

TEST(ContextThread, BuildsOnAThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    char name[32] = {};
    bool other_thread = false;
    const auto caller = pthread_self();
    auto context = brix::obtain_context([&] {
        pthread_attr_t attr;
        // Asks for the attributes of the running thread, not the defaults for new ones.
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
        pthread_getname_np(pthread_self(), name, sizeof name);
        other_thread = !pthread_equal(caller, pthread_self());
        keel::Context c;
        c.config.identifier = "built";
        return keel::Result<keel::Context>(std::move(c));
    });
    EXPECT_EQ(context.config.identifier, "built");
    EXPECT_TRUE(other_thread);
    // At least, not equal, because the system may round the size up.
    EXPECT_GE(stack, brix::CONTEXT_THREAD_STACK);
    EXPECT_STREQ(name, "brix-context");
}

} // namespace
