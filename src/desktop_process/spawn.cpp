#include "desktop_process/spawn.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace brix {
namespace {

// posix_spawn's attribute and file-action objects, destroyed on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        attr_ok_ = ::posix_spawnattr_init(&attr_) == 0;
        actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
    }
    ~SpawnSetup() {
        if (actions_ok_) {
            ::posix_spawn_file_actions_destroy(&actions_);
        }
        if (attr_ok_) {
            ::posix_spawnattr_destroy(&attr_);
        }
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    bool ok() const { return attr_ok_ && actions_ok_; }
    posix_spawnattr_t* attr() { return &attr_; }
    posix_spawn_file_actions_t* actions() { return &actions_; }

private:
    posix_spawnattr_t attr_{};
    posix_spawn_file_actions_t actions_{};
    bool attr_ok_ = false;
    bool actions_ok_ = false;
};

std::string_view entry_name(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> child_environment(const SpawnRequest& request) {
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    for (const auto& [name, value] : request.env_set) {
        std::erase_if(env, [&](const std::string& entry) { return entry_name(entry) == name; });
        env.push_back(name + "=" + value);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    out.reserve(strings.size() + 1);
    for (auto& s : strings) {
        out.push_back(s.data());
    }
    out.push_back(nullptr);
    return out;
}

keel::Unexpected<std::string> spawn_error(std::string_view what, int err) {
    return keel::fail(std::string(what) + ": " + std::strerror(err));
}

} // namespace

keel::Result<ChildProcess> spawn_child(const SpawnRequest& request) {
    SpawnSetup setup;
    if (!setup.ok()) {
        return keel::fail("posix_spawn set-up failed");
    }

    // The child starts with an empty signal mask and the default SIGPIPE action, whatever this
    // process blocks or ignores for itself: a signal blocked on the spawning thread must not
    // keep a later terminate request from reaching the child.
    sigset_t empty;
    sigemptyset(&empty);
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    int err = ::posix_spawnattr_setsigmask(setup.attr(), &empty);
    if (err == 0) {
        err = ::posix_spawnattr_setsigdefault(setup.attr(), &pipe_only);
    }
    if (err == 0) {
        err = ::posix_spawnattr_setflags(setup.attr(),
                                         POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    if (err != 0) {
        return spawn_error("posix_spawn attributes", err);
    }

    if (request.discard_output) {
        err = ::posix_spawn_file_actions_addopen(setup.actions(), STDOUT_FILENO, "/dev/null",
                                                 O_WRONLY, 0);
        if (err == 0) {
            err = ::posix_spawn_file_actions_adddup2(setup.actions(), STDOUT_FILENO, STDERR_FILENO);
        }
        if (err != 0) {
            return spawn_error("posix_spawn output redirection", err);
        }
    }

    // The program path is resolved before the working folder changes, so that a relative path
    // names the same file the caller checked.
    std::error_code ec;
    const std::filesystem::path program = request.working_dir && request.program.is_relative()
                                              ? std::filesystem::absolute(request.program, ec)
                                              : request.program;
    if (ec) {
        return spawn_error("resolving " + request.program.string(), ec.value());
    }
    if (request.working_dir) {
        err = ::posix_spawn_file_actions_addchdir_np(setup.actions(), request.working_dir->c_str());
        if (err != 0) {
            return spawn_error("posix_spawn working folder", err);
        }
    }

    std::vector<std::string> argv_strings;
    argv_strings.reserve(request.args.size() + 1);
    argv_strings.push_back(program.string());
    argv_strings.insert(argv_strings.end(), request.args.begin(), request.args.end());
    std::vector<std::string> env_strings = child_environment(request);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);

    // glibc reports a failed chdir or exec in the child as the return value, having collected
    // that child already.
    pid_t pid = 0;
    err = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(),
                        envp.data());
    if (err != 0) {
        return spawn_error("starting " + program.string(), err);
    }
    return adopt_child(pid);
}

} // namespace brix
