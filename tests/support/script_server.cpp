/*
 * Runs a Python helper script and talks to it in lines over two pipes, one to its standard input
 * and one from its standard output. start() returns only after the script has announced its port.
 * From then on read_more() is the one place that reads output; it splits it into lines_, from
 * which wait_for() and take_events() remove what they match. Lines that nobody asked for stay
 * queued in order of arrival.
 */
#include "script_server.h"

#include "argv.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

extern char** environ;

namespace brix::test {

std::filesystem::path support_script(std::string_view name) {
    return std::filesystem::path(BRIX_TEST_SUPPORT_DIR) / name;
}

keel::Result<ScriptServer> ScriptServer::start(std::string_view script,
                                               const std::vector<std::string>& args) {
    int in[2];
    int out[2];
    // Close-on-exec keeps the parent's pipe ends out of the child; the dup2 copies on its standard
    // streams stay open. If the child inherited the write end of its own input, it would not see
    // that input end.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        return keel::fail("pipe failed");
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return keel::fail("pipe failed");
    }
    std::vector<std::string> argv_text{"python3", support_script(script).string()};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    auto argv = argv_of(argv_text);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return keel::fail("cannot start python3");
    }
    // From here the object owns the process and both descriptors, so the early returns below also
    // stop and reap the script.
    ScriptServer server(pid, in[1], out[0]);
    // One read may bring only part of a line, so this loops until a complete one is there. The 30
    // seconds apply to each read.
    while (server.lines_.empty()) {
        if (!server.read_more(std::chrono::seconds(30))) {
            return keel::fail(std::string(script) + " did not start");
        }
    }
    const std::string first = server.lines_.front();
    server.lines_.pop_front();
    if (first.rfind("port ", 0) != 0) {
        return keel::fail(std::string(script) + " said: " + first);
    }
    // "port 8443" gives 8443: the prefix with its space is five characters long.
    server.port_ = static_cast<std::uint16_t>(std::stoul(first.substr(5)));
    return server;
}

// The source is left with -1 in the process id and both descriptors, so its destructor closes and
// signals nothing.
ScriptServer::ScriptServer(ScriptServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), to_child_(std::exchange(other.to_child_, -1)),
      from_child_(std::exchange(other.from_child_, -1)), port_(other.port_),
      partial_(std::move(other.partial_)), lines_(std::move(other.lines_)) {}

ScriptServer::~ScriptServer() {
    if (to_child_ >= 0) {
        ::close(to_child_);
    }
    if (from_child_ >= 0) {
        ::close(from_child_);
    }
    if (pid_ > 0) {
        // Its input is closed, so it ends at once; threads stuck in a stall may hold it up.
        ::kill(pid_, SIGTERM);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool ScriptServer::read_more(std::chrono::milliseconds wait) {
    pollfd p{from_child_, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    } while (ready < 0 && errno == EINTR);
    // Zero means the wait ran out and a negative value an error; callers see both, like the end of
    // output, as false.
    if (ready <= 0) {
        return false;
    }
    std::array<char, 4096> buffer;
    const ssize_t n = ::read(from_child_, buffer.data(), buffer.size());
    if (n <= 0) {
        return false;
    }
    partial_.append(buffer.data(), static_cast<size_t>(n));
    // Output arrives in arbitrary pieces. After "port 84" and then "43\ngate a", the line "port
    // 8443" is queued and "gate a" waits in partial_ for its newline. True therefore means that
    // bytes came, not that a line is complete.
    for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

keel::Result<void> ScriptServer::wait_for(std::string_view line, std::chrono::milliseconds wait) {
    // A fixed deadline, so a stream of unrelated lines cannot extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (true) {
        // The queue is searched before reading, so an event that arrived before this call is found
        // at once. Only an exact match of the whole line counts.
        const auto found = std::find(lines_.begin(), lines_.end(), line);
        if (found != lines_.end()) {
            lines_.erase(found);
            return {};
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_more(left)) {
            return keel::fail("no \"" + std::string(line) + "\" from the test server");
        }
    }
}

std::vector<std::string> ScriptServer::take_events(std::string_view prefix) {
    // A zero wait drains what is already in the pipe and stops as soon as nothing is ready. A line
    // without its newline yet is left for a later call.
    while (read_more(std::chrono::milliseconds(0))) {
    }
    std::vector<std::string> taken;
    for (auto it = lines_.begin(); it != lines_.end();) {
        if (it->rfind(prefix, 0) == 0) {
            taken.push_back(*it);
            it = lines_.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

bool ScriptServer::send(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::string_view rest = text;
    // write() may accept only part of the text, so the rest is sent in further rounds; an
    // interrupted call is repeated with nothing skipped.
    while (!rest.empty()) {
        const ssize_t n = ::write(to_child_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

keel::Result<ScriptServer> start_https_server(const std::filesystem::path& cert,
                                              const std::filesystem::path& key,
                                              const std::optional<std::filesystem::path>& root) {
    std::vector<std::string> args{"--cert", cert.string(), "--key", key.string()};
    if (root) {
        args.insert(args.end(), {"--root", root->string()});
    }
    return ScriptServer::start("https_server.py", args);
}

keel::Result<ScriptServer> start_connect_proxy() {
    return ScriptServer::start("connect_proxy.py", {});
}

std::string loopback_url(std::uint16_t port, std::string_view target) {
    return "https://127.0.0.1:" + std::to_string(port) + std::string(target);
}

} // namespace brix::test
