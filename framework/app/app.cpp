/*
 * Runs a built application from its first window to the end of the process. Once the runtime's
 * loop starts, a callback opens the configured windows, runs the setup step and reports ready, in
 * that order; the first failure quits the loop. Handles work on the same heap-allocated state, so
 * the exit code and restart flag they leave there steer what happens after the loop.
 */
#include "state.h"

#include "keel/app/process_arguments.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace keel {

App::App(std::unique_ptr<detail::AppState> state) : s_(std::move(state)) {}
// Move and destruction are defined here because deleting the state needs the complete AppState
// from state.h.
App::App(App&&) noexcept = default;
App::~App() = default;

// The handle only borrows the state, so it must not outlive it. Moving the App leaves the state
// where it is.
AppHandle App::handle() const {
    return AppHandle(s_.get());
}

namespace {

std::string start_address(const backend::Runtime& runtime, const WindowConfig& window) {
    // A relative window URL is resolved against the runtime's own base, while an absolute one
    // keeps its own origin.
    auto parsed = url::parse(window.url, runtime.own_content_base());
    return parsed ? parsed->href() : runtime.own_content_base() + window.url;
}

Result<void> open_windows(detail::AppState& s) {
    for (const auto& config : s.context.config.app.windows) {
        if (!config.create)
            continue;
        auto impl = s.runtime->create_window(config, start_address(*s.runtime, config),
                                             s.context.default_window_icon);
        if (!impl)
            return fail("failed to create window `" + config.label + "`: " + impl.error());
        s.windows.emplace(config.label, std::make_unique<Window>(config.label, std::move(*impl)));
    }
    return {};
}

// Replaces the process with a fresh start of the same program and arguments.
void exec_self() {
    // argv points into these strings, so args must stay alive and unchanged until execv.
    auto args = process_arguments();
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
}

} // namespace

int App::run_and_return(RunEventFn on_event) {
    auto& s = *s_;
    s.on_event = std::move(on_event);
    AppHandle handle(&s);
    // The callback cannot return an error, so it stores the text here and quits; the report and
    // code 101 follow once the loop has ended.
    std::optional<std::string> fatal;
    s.runtime->run([&] {
        auto opened = open_windows(s);
        if (!opened) {
            fatal = opened.error();
            s.runtime->quit();
            return;
        }
        if (s.setup) {
            auto r = s.setup(handle);
            if (!r) {
                fatal = "error while running the setup step: " + r.error();
                s.runtime->quit();
                return;
            }
        }
        s.on_event(handle, RunEvent{RunEventKind::ready, std::nullopt, {}});
    });
    if (fatal) {
        std::fprintf(stderr, "%s\n", fatal->c_str());
        s.windows.clear();
        return 101;
    }
    // The exit event goes out while windows and trays still exist, so the handler can still reach
    // them.
    s.on_event(handle, RunEvent{RunEventKind::exit, s.exit_code, {}});
    s.windows.clear();
    s.trays.clear();
    return s.exit_code;
}

void App::run(RunEventFn on_event) {
    int code = run_and_return(std::move(on_event));
    bool restart = s_->restart;
    // Neither execv nor std::exit destroys this App, so the runtime has to be torn down by hand
    // first.
    s_->runtime.reset();
    if (restart)
        exec_self();
    // Also reached when a restart fails, because execv returns only on error.
    std::exit(code);
}

} // namespace keel
