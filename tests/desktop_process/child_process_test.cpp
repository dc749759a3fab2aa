/*
 * Runs real shells and small system programs to pin down how spawn_child starts a process and how
 * a ChildProcess handle checks it, waits for it and lets go of it. The tests look at children
 * through helpers that do not collect them, so they can tell what the handle collected from what
 * it left behind. Dropping a handle does not end its process, so a test that leaves a child
 * running must kill and collect it itself; otherwise a later has_no_children() in the same process
 * would fail.
 */
#include "desktop_process/child_process.h"
#include "desktop_process/spawn.h"
#include "support/process_test_support.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace brix {
namespace {

using test::spawn_or_throw;
using test::TempDir;

// A shell that exits with `code` once `flag` exists.
ChildProcess exit_when_flagged(const std::filesystem::path& flag, int code) {
    // With `sh -c`, the first argument after the script becomes $0, so the path reaches the shell
    // without being quoted into the script text.
    return spawn_or_throw(
        {.program = "/bin/sh",
         .args = {"-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done; exit " + std::to_string(code),
                  flag.string()}});
}

// SIGKILL cannot be caught or ignored, so the wait ends soon and no zombie is left. `pid` must
// still be uncollected, or the number may already belong to another process.
void kill_and_collect(int pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ChildProcess, TryWaitSeesRunningThenEndedAndKeepsTheStatus) {
    TempDir dir;
    ChildProcess child = exit_when_flagged(dir.path() / "flag", 5);
    // The flag does not exist yet, so the child cannot have ended, however slow the machine is.
    EXPECT_EQ(child.try_wait(), ChildState::running);
    EXPECT_FALSE(child.status());

    test::write_file(dir.path() / "flag", "");
    // Waits without collecting, so that the try_wait() below is the call that collects and has to
    // see the end at its first look.
    test::wait_until_ended_uncollected(static_cast<int>(child.pid()));
    ASSERT_EQ(child.try_wait(), ChildState::ended);
    ASSERT_TRUE(child.status());
    // The handle keeps the raw wait status. On Linux an exit code of 5 is stored as 5 * 256 =
    // 1280, so it has to be read through the macros.
    EXPECT_TRUE(WIFEXITED(*child.status()));
    EXPECT_EQ(WEXITSTATUS(*child.status()), 5);
    EXPECT_TRUE(test::is_collected(static_cast<int>(child.pid())));

    // Once collected, later checks answer from the kept status.
    EXPECT_EQ(child.try_wait(), ChildState::ended);
    auto waited = child.wait();
    ASSERT_TRUE(waited);
    EXPECT_EQ(*waited, *child.status());
}

TEST(ChildProcess, WaitBlocksUntilTheChildEnds) {
    ChildProcess child =
        spawn_or_throw({.program = "/bin/sh", .args = {"-c", "sleep 0.1; exit 9"}});
    auto status = child.wait();
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(WEXITSTATUS(*status), 9);
    EXPECT_EQ(child.try_wait(), ChildState::ended);
}

TEST(ChildProcess, ChecksFailWhenTheChildWasCollectedElsewhere) {
    ChildProcess child = spawn_or_throw({.program = "/bin/true"});
    // Collects the child directly, without the handle knowing. The kernel then no longer counts
    // the pid as a child, so the handle's own checks have nothing to find.
    ASSERT_EQ(::waitpid(static_cast<pid_t>(child.pid()), nullptr, 0),
              static_cast<pid_t>(child.pid()));
    EXPECT_EQ(child.try_wait(), ChildState::check_failed);
    EXPECT_FALSE(child.wait());
    EXPECT_FALSE(child.status());
}

TEST(ChildProcess, DroppingTheHandleLeavesTheProcessRunning) {
    // Kept outside the block because the handle is gone by the time the process is checked.
    int pid = 0;
    {
        // Thirty seconds outlasts the checks, yet the process still ends by itself if the test
        // dies early.
        ChildProcess child = spawn_or_throw({.program = "/bin/sleep", .args = {"30"}});
        pid = static_cast<int>(child.pid());
    }
    EXPECT_TRUE(test::is_running_child(pid));
    kill_and_collect(pid);
}

// A moved-from handle must not stand for "any child" (pid 0 in waitpid and kill).
TEST(ChildProcess, MovedFromHandleOwnsNoChild) {
    ChildProcess first = spawn_or_throw({.program = "/bin/true"});
    ChildProcess moved = std::move(first);
    // The child has to be waiting for collection here: a moved-from handle that asked about pid 0
    // would then find and collect it, and the checks below would notice.
    test::wait_until_ended_uncollected(static_cast<int>(moved.pid()));

    EXPECT_EQ(first.try_wait(), ChildState::check_failed); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(first.wait());
    // Neither call on the moved-from handle may have taken the status that `moved` still needs.
    EXPECT_FALSE(test::is_collected(static_cast<int>(moved.pid())));
    EXPECT_EQ(moved.try_wait(), ChildState::ended);
    EXPECT_TRUE(test::has_no_children());
}

// To waitpid and kill, 0 means the caller's process group and -1 means any child or every
// reachable process, so a handle with such an id could signal far more than one child.
TEST(ChildProcess, AdoptRefusesIdsThatNameGroups) {
    EXPECT_FALSE(adopt_child(0));
    EXPECT_FALSE(adopt_child(-1));
}

// One way for a spawn to fail. The name becomes part of the test's name, so it must consist of
// letters and digits.
struct FailingSpawn {
    const char* name;
    std::string program;     // relative to the temporary folder unless absolute
    std::string working_dir; // relative to the temporary folder; empty: none
};

void PrintTo(const FailingSpawn& c, std::ostream* os) {
    *os << c.name;
}

class SpawnFailure : public testing::TestWithParam<FailingSpawn> {};

TEST_P(SpawnFailure, ReportsAnErrorAndLeavesNoChild) {
    TempDir dir;
    // Written without the executable flag, so the file is found but cannot be run.
    test::write_file(dir.path() / "not-executable", "#!/bin/sh\nexit 0\n");
    // Joining a path with an absolute one yields the absolute one: "missing" lands in the
    // temporary folder, while "/bin/true" stays as it is.
    SpawnRequest request{.program = dir.path() / GetParam().program};
    if (!GetParam().working_dir.empty()) {
        request.working_dir = dir.path() / GetParam().working_dir;
    }
    auto child = spawn_child(request);
    EXPECT_FALSE(child);
    if (!child) {
        EXPECT_NE(child.error().find(':'), std::string::npos) << child.error();
    }
    // If a process was started before the failure showed, it must have been collected too.
    EXPECT_TRUE(test::has_no_children());
}

INSTANTIATE_TEST_SUITE_P(Cases, SpawnFailure,
                         testing::Values(FailingSpawn{"MissingProgram", "missing", ""},
                                         FailingSpawn{"NotExecutable", "not-executable", ""},
                                         FailingSpawn{"MissingWorkingFolder", "/bin/true",
                                                      "missing"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Points descriptor `fd` at `file` for the life of the object.
class Redirect {
public:
    // fd_ and saved_ are set before the body runs, so the copy is taken while `fd` still points at
    // its original target.
    Redirect(int fd, const std::filesystem::path& file, int flags) : fd_(fd), saved_(::dup(fd)) {
        // The mode matters only when `flags` contains O_CREAT.
        const int opened = ::open(file.c_str(), flags, 0644);
        ::dup2(opened, fd);
        ::close(opened);
    }
    ~Redirect() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    // A copy would restore the descriptor and close saved_ a second time.
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

private:
    int fd_;
    int saved_;
};

// Runs a shell that reads a line from standard input and writes to output and error, with
// this process's three streams pointed at files.
std::string run_with_captured_streams(const TempDir& dir, bool discard_output) {
    const auto in = dir.path() / "in.txt";
    const auto out = dir.path() / "out.txt";
    test::write_file(in, "hello\n");
    // Text still buffered from before would otherwise be written into the capture file if it were
    // flushed during the redirection.
    std::fflush(stdout);
    std::fflush(stderr);
    {
        Redirect r0(STDIN_FILENO, in, O_RDONLY);
        Redirect r1(STDOUT_FILENO, out, O_WRONLY | O_CREAT | O_TRUNC);
        // Must come after r1, which creates and empties the file. This is a separate open with its
        // own position, so it appends: "err" lands after the 10 bytes of "out hello\n" instead of
        // over them.
        Redirect r2(STDERR_FILENO, out, O_WRONLY | O_APPEND);
        auto child = spawn_child({.program = "/bin/sh",
                                  .args = {"-c", "read line; echo \"out $line\"; echo err >&2"},
                                  .discard_output = discard_output});
        // Waits while the streams still point at the files, so the output is complete before it is
        // read back.
        if (child) {
            (void)child->wait();
        }
    }
    return test::read_file(out);
}

TEST(Spawn, InheritsTheThreeStandardStreams) {
    TempDir dir;
    // "hello" can only come from in.txt, so this one string covers input, output and error.
    EXPECT_EQ(run_with_captured_streams(dir, false), "out hello\nerr\n");
}

TEST(Spawn, DiscardsOutputAndErrorWhenAsked) {
    TempDir dir;
    EXPECT_EQ(run_with_captured_streams(dir, true), "");
}

// Runs from the temporary folder for the life of the object.
class ChangeDir {
public:
    // The old folder is stored before the change. The working folder belongs to the whole process,
    // so no other thread may rely on it meanwhile.
    explicit ChangeDir(const std::filesystem::path& to) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~ChangeDir() { std::filesystem::current_path(saved_); }
    ChangeDir(const ChangeDir&) = delete;
    ChangeDir& operator=(const ChangeDir&) = delete;

private:
    std::filesystem::path saved_;
};

// "bin/prog" exists under this process's folder but not under "work", so the spawn succeeds only
// if the program is resolved before the child changes folder.
TEST(Spawn, RunsInTheWorkingFolderWithARelativeProgramResolvedHere) {
    TempDir dir;
    const auto record = dir.path() / "record.txt";
    // Records the physical working folder, the argument count and the first argument; "only arg"
    // must arrive as one argument, giving "1:only arg".
    test::write_file(dir.path() / "bin/prog",
                     "#!/bin/sh\n{ pwd -P; echo \"$#:$1\"; } > \"$RECORD\"\n", true);
    std::filesystem::create_directories(dir.path() / "work");
    // Declared after `dir`, so it is destroyed first and the process has left the folder before it
    // is removed.
    ChangeDir here(dir.path());
    auto child = spawn_child({.program = "bin/prog",
                              .args = {"only arg"},
                              .working_dir = dir.path() / "work",
                              .env_set = {{"RECORD", record.string()}}});
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(child->wait());
    EXPECT_EQ(test::read_file(record), (dir.path() / "work").string() + "\n1:only arg\n");
}

TEST(Spawn, ChildStaysInThisProcessGroup) {
    ChildProcess child = spawn_or_throw({.program = "/bin/sleep", .args = {"30"}});
    // Sharing the group means that signals sent to the whole group, such as Ctrl-C in a terminal,
    // reach the child as well.
    EXPECT_EQ(::getpgid(static_cast<pid_t>(child.pid())), ::getpgrp());
    kill_and_collect(static_cast<int>(child.pid()));
}

// A signal the spawning thread blocks must still reach the child.
TEST(Spawn, ChildStartsWithAnEmptySignalMask) {
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigset_t saved;
    // A signal mask survives both fork and exec, so the child would start with TERM blocked unless
    // the spawn resets it.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &term, &saved), 0);
    auto child = spawn_child({.program = "/bin/sleep", .args = {"30"}});
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    // The mask is already restored here, because a failed assertion leaves the test at once.
    ASSERT_TRUE(child) << child.error();

    ::kill(static_cast<pid_t>(child->pid()), SIGTERM);
    // Ten seconds is well short of the 30 the child sleeps, so an end seen in the loop comes from
    // the signal.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (child->try_wait() == ChildState::running && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!child->status()) {
        // FAIL() returns from the test, so the child has to be removed first.
        kill_and_collect(static_cast<int>(child->pid()));
        FAIL() << "SIGTERM did not reach the child";
    }
    EXPECT_TRUE(WIFSIGNALED(*child->status()));
    EXPECT_EQ(WTERMSIG(*child->status()), SIGTERM);
}

} // namespace
} // namespace brix
