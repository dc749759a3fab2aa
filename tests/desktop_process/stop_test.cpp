/*
 * Checks how stop_owned_child ends a child: it collects one that has already ended, otherwise runs
 * a terminate command, polls during a grace period and falls back to SIGKILL. Perl services that
 * ignore TERM or react late stand for stubborn and slow children, and logging scripts show whether
 * and how the terminate command was called. The handle is moved into the call, so each test copies
 * the pid first and uses it afterwards to check that the child was collected. The elapsed time
 * tells an early end from a full grace period.
 */
#include "desktop_process/stop.h"
#include "support/process_test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/wait.h>

namespace brix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::TempDir;

// A Perl service that signals readiness by creating `ready` once its TERM handling is set up,
// then idles.
ChildProcess start_service(const std::string& term_handling, const std::filesystem::path& ready) {
    // The ready file is opened only after the TERM handling is in place. A TERM sent before that
    // would end Perl by default, and the tests would measure the wrong thing.
    ChildProcess child = test::spawn_or_throw(
        {.program = "/usr/bin/perl",
         .args = {"-e",
                  term_handling + "; open(my $f, '>', $ARGV[0]) or die; close $f; sleep 1 while 1;",
                  ready.string()}});
    // On a time-out the service is killed before the throw, because dropping its handle would
    // leave it running.
    if (!test::wait_for_file(ready)) {
        ::kill(static_cast<pid_t>(child.pid()), SIGKILL);
        throw std::runtime_error("the service fixture did not get ready");
    }
    return child;
}

// Only SIGKILL ends a service started with this.
const std::string ignores_term = "$SIG{TERM} = 'IGNORE'";
// Ends with status 7 about 200 ms after TERM.
const std::string ends_200ms_after_term =
    "$SIG{TERM} = sub { select(undef, undef, undef, 0.2); exit 7 }";

// Stand-ins for the terminate command that log their arguments; one passes them on to the
// real command, the other fails.
struct Terminators {
    // The passing script ends in exec, so its exit status is that of the real kill. Neither script
    // creates the log until it runs, so a missing log means that the command was never called.
    explicit Terminators(const TempDir& dir)
        : log(dir.path() / "terminate.log"), passing(dir.path() / "bin/terminate"),
          failing(dir.path() / "bin/terminate-fails") {
        test::write_file(
            passing, "#!/bin/sh\necho \"$@\" >> '" + log.string() + "'\nexec /bin/kill \"$@\"\n",
            true);
        test::write_file(failing, "#!/bin/sh\necho \"$@\" >> '" + log.string() + "'\nexit 1\n",
                         true);
    }
    std::filesystem::path log;
    std::filesystem::path passing;
    std::filesystem::path failing;
};

// Changes the command alone; the grace period and anything else in the policy keep their defaults.
StopPolicy with_command(const std::filesystem::path& command) {
    StopPolicy policy;
    policy.terminate_command = command;
    return policy;
}

TEST(StopOwnedChild, CollectsAChildThatAlreadyEndedWithoutTheTerminateCommand) {
    TempDir dir;
    Terminators terminate(dir);
    ChildProcess child = test::spawn_or_throw({.program = "/bin/sh", .args = {"-c", "exit 3"}});
    const int pid = static_cast<int>(child.pid());
    // From here on the child is a zombie: its pid is still reserved, and its status is still there
    // to be collected.
    test::wait_until_ended_uncollected(pid);

    StopOutcome outcome = stop_owned_child(std::move(child), with_command(terminate.passing));

    // There is nothing left to terminate, so the first check must already settle the matter.
    EXPECT_FALSE(std::filesystem::exists(terminate.log)) << test::read_file(terminate.log);
    EXPECT_FALSE(outcome.terminate_delivered);
    EXPECT_FALSE(outcome.kill_sent);
    ASSERT_TRUE(outcome.wait_status);
    EXPECT_TRUE(WIFEXITED(*outcome.wait_status));
    EXPECT_EQ(WEXITSTATUS(*outcome.wait_status), 3);
    EXPECT_TRUE(test::is_collected(pid));
}

TEST(StopOwnedChild, DoesNothingMoreWhenTheCheckFails) {
    TempDir dir;
    Terminators terminate(dir);
    ChildProcess child = test::spawn_or_throw({.program = "/bin/true"});
    const int pid = static_cast<int>(child.pid());
    // The pid may now be given to an unrelated process, which is why no signal may follow.
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid); // collected behind the handle's back

    StopOutcome outcome = stop_owned_child(std::move(child), with_command(terminate.passing));

    EXPECT_FALSE(std::filesystem::exists(terminate.log));
    EXPECT_FALSE(outcome.kill_sent);
    // The status went to the waitpid above, so there is none to report.
    EXPECT_FALSE(outcome.wait_status);
}

TEST(StopOwnedChild, NoticesAChildEndingDuringTheGracePeriodAndNeverKillsIt) {
    TempDir dir;
    Terminators terminate(dir);
    ChildProcess child = start_service(ends_200ms_after_term, dir.path() / "ready");
    const int pid = static_cast<int>(child.pid());

    const auto start = Clock::now();
    StopOutcome outcome = stop_owned_child(std::move(child), with_command(terminate.passing));
    const auto took = Clock::now() - start;

    // The whole log is compared: the command ran exactly once, with the plain pid and not a
    // negative one, which would name a group.
    EXPECT_EQ(test::read_file(terminate.log), "-TERM " + std::to_string(pid) + "\n");
    EXPECT_TRUE(outcome.terminate_delivered);
    EXPECT_FALSE(outcome.kill_sent);
    ASSERT_TRUE(outcome.wait_status);
    EXPECT_TRUE(WIFEXITED(*outcome.wait_status))
        << "ended by signal " << WTERMSIG(*outcome.wait_status);
    // 7 comes from the service's own handler, so it was allowed to finish its shutdown.
    EXPECT_EQ(WEXITSTATUS(*outcome.wait_status), 7);
    // Generous: well under the 5.5 s grace period, so the end was seen by polling.
    EXPECT_GE(took, 200ms);
    EXPECT_LT(took, 3s);
    EXPECT_TRUE(test::is_collected(pid));
}

TEST(StopOwnedChild, KillsAChildThatIgnoresTermAfterTheGracePeriod) {
    TempDir dir;
    ChildProcess child = start_service(ignores_term, dir.path() / "ready");
    const int pid = static_cast<int>(child.pid());

    const auto start = Clock::now();
    StopOutcome outcome = stop_owned_child(std::move(child), StopPolicy{});
    const auto took = Clock::now() - start;

    // Delivered means that the command succeeded, not that the child obeyed: this one ignores the
    // signal.
    EXPECT_TRUE(outcome.terminate_delivered);
    EXPECT_TRUE(outcome.kill_sent);
    ASSERT_TRUE(outcome.wait_status);
    EXPECT_TRUE(WIFSIGNALED(*outcome.wait_status));
    EXPECT_EQ(WTERMSIG(*outcome.wait_status), SIGKILL);
    // A kill before the full grace period would fail here. The upper bound, 5.5 + 4 = 9.5 s,
    // leaves room for a busy machine.
    EXPECT_GE(took, STOP_GRACE_PERIOD);
    EXPECT_LT(took, STOP_GRACE_PERIOD + 4s);
    EXPECT_TRUE(test::is_collected(pid));
}

// Two ways in which TERM never reaches the child: the command cannot be started, or it runs and
// reports failure.
struct UndeliveredCase {
    const char* name;
    bool command_exists; // the failing stand-in; otherwise a path that names nothing
};

void PrintTo(const UndeliveredCase& c, std::ostream* os) {
    *os << c.name;
}

class StopWithoutTerminate : public testing::TestWithParam<UndeliveredCase> {};

TEST_P(StopWithoutTerminate, KillsAtOnce) {
    TempDir dir;
    Terminators terminate(dir);
    // The service ignores TERM, so an end by SIGKILL cannot be mistaken for a delivered TERM.
    ChildProcess child = start_service(ignores_term, dir.path() / "ready");
    const int pid = static_cast<int>(child.pid());
    const auto command =
        GetParam().command_exists ? terminate.failing : dir.path() / "bin/missing-kill";

    const auto start = Clock::now();
    StopOutcome outcome = stop_owned_child(std::move(child), with_command(command));
    const auto took = Clock::now() - start;

    // The failing script leaves a log, which shows that it was tried before the kill; a missing
    // command leaves none.
    EXPECT_EQ(std::filesystem::exists(terminate.log), GetParam().command_exists);
    EXPECT_FALSE(outcome.terminate_delivered);
    // Without a delivered TERM there is nothing to wait for, so the kill follows directly.
    EXPECT_TRUE(outcome.kill_sent);
    ASSERT_TRUE(outcome.wait_status);
    EXPECT_TRUE(WIFSIGNALED(*outcome.wait_status));
    EXPECT_EQ(WTERMSIG(*outcome.wait_status), SIGKILL);
    EXPECT_LT(took, 3s); // no grace period
    EXPECT_TRUE(test::is_collected(pid));
}

INSTANTIATE_TEST_SUITE_P(Cases, StopWithoutTerminate,
                         testing::Values(UndeliveredCase{"CommandMissing", false},
                                         UndeliveredCase{"CommandFails", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(StopOwnedChild, ProductionFormStopsAndCollectsARunningChild) {
    ChildProcess child = test::spawn_or_throw({.program = "/bin/sleep", .args = {"30"}});
    const int pid = static_cast<int>(child.pid());
    // The form with the default policy. Its result is not looked at; what counts is that the child
    // is already collected when the call returns.
    stop_owned_child(std::move(child));
    EXPECT_TRUE(test::is_collected(pid));
}

} // namespace
} // namespace brix
