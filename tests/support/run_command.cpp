/*
 * Spawns a command, waits for it and turns its exit status into a result; standard input is
 * inherited, while both output streams go to /dev/null.
 */
#include "run_command.h"

#include "argv.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brix::test {

keel::Result<void> run_command(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return keel::fail("empty command");
    }
    // posix_spawnp takes pointers to mutable strings, so it gets a copy that lives until the call
    // is done.
    std::vector<std::string> words = argv;
    auto raw = argv_of(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return keel::fail("cannot run " + argv[0]);
    }
    int status = 0;
    // A signal can interrupt the wait; retrying keeps the child from being left unreaped.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return keel::fail("lost " + argv[0]);
        }
    }
    // Death by a signal counts as failure, just like a nonzero exit code.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return keel::fail(argv[0] + " failed");
    }
    return {};
}

} // namespace brix::test
