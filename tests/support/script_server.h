// Test servers run as helper scripts (https_server.py, connect_proxy.py) that print
// "port N" once they listen, then one event line per thing they see ("request /path",
// "gate NAME", "connect HOST:PORT"), and read commands ("open NAME") on standard input.
// Closing their standard input ends them, so they never outlive the test.
#pragma once

#include "keel/result.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brix::test {

// Where the support scripts live (this folder of the source tree).
std::filesystem::path support_script(std::string_view name);

class ScriptServer {
public:
    // Starts `python3 script args...` and waits for its "port N" line.
    static keel::Result<ScriptServer> start(std::string_view script,
                                            const std::vector<std::string>& args);
    ScriptServer(ScriptServer&& other) noexcept;
    ScriptServer& operator=(ScriptServer&&) = delete;
    ScriptServer(const ScriptServer&) = delete;
    ScriptServer& operator=(const ScriptServer&) = delete;
    ~ScriptServer();

    std::uint16_t port() const { return port_; }

    // Waits (up to `wait`, a guard against hangs, not a measurement) for the event line
    // `line` and takes it; other lines stay for later calls.
    keel::Result<void> wait_for(std::string_view line,
                                std::chrono::milliseconds wait = std::chrono::seconds(60));
    // Takes every event line that starts with `prefix` and has arrived by now.
    std::vector<std::string> take_events(std::string_view prefix);
    // Writes one command line to the script.
    bool send(std::string_view line);

private:
    ScriptServer(pid_t pid, int to_child, int from_child)
        : pid_(pid), to_child_(to_child), from_child_(from_child) {}
    // Reads what is available, waiting at most `wait`; false on end of output.
    bool read_more(std::chrono::milliseconds wait);

    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::uint16_t port_ = 0;
    std::string partial_;
    std::deque<std::string> lines_;
};

// The loopback HTTPS test server (https_server.py describes its scripted responses).
keel::Result<ScriptServer>
start_https_server(const std::filesystem::path& cert, const std::filesystem::path& key,
                   const std::optional<std::filesystem::path>& root = std::nullopt);

// A plain HTTP proxy that only tunnels (CONNECT), announcing each tunnel as an event.
keel::Result<ScriptServer> start_connect_proxy();

// "https://127.0.0.1:PORT" followed by `target`.
std::string loopback_url(std::uint16_t port, std::string_view target);

} // namespace brix::test
