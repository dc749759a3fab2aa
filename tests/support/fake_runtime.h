// A platform backend without a display, for unit tests: it records what the application layer
// asks of it and lets the test act as the platform (menu choices, the event loop).
#pragma once

#include "keel/app/app.h"
#include "keel/backend/runtime.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace keel::testing {

struct FakeBackend {
    // Set by the test before the application is built.
    std::optional<std::string> tray_failure;     // create_tray fails with this message
    std::optional<std::string> open_url_failure; // open_url fails with this message
    std::set<std::string> failing_requests;      // window requests that fail: "show", ...
    // Runs inside the event loop, after the ready work, unless that already quit.
    std::function<void()> while_running;

    // Recorded.
    std::vector<std::string> windows;         // labels, in creation order
    std::vector<std::string> window_requests; // "LABEL show", "LABEL navigate URL", in order
    std::vector<backend::TraySpec> trays;     // every tray asked for, in order
    int live_trays = 0;                       // trays created and not yet dropped
    std::vector<std::string> opened_urls;
    int posted = 0; // functions handed to post()
    int quit_calls = 0;

    // Chooses a menu item of a created tray, as the platform does on a click.
    void choose(const std::string& item_id, std::size_t tray = 0) const;
};

// A runtime factory for keel::Builder::runtime_factory; every runtime it makes reports to
// `backend`.
RuntimeFactory fake_runtime(std::shared_ptr<FakeBackend> backend);

} // namespace keel::testing
