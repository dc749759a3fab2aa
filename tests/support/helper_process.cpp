/*
 * Spawns a program and owns its process: a failed start leaves pid_ at -1, so running() is false
 * and the destructor has nothing to stop or reap.
 */
#include "helper_process.h"

#include "argv.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace brix::test {

HelperProcess::HelperProcess(std::vector<std::string> args) {
    auto argv = argv_of(args);
    if (argv[0] == nullptr ||
        ::posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
}

HelperProcess::~HelperProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

} // namespace brix::test
