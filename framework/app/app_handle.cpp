/*
 * Gives callbacks, plugins and commands access to the running application through a borrowed
 * pointer to its shared state. Lookups return null or nullopt for what is absent. Ending the
 * application goes through one path: exit records the code, announces the request and then quits
 * the runtime, and a restart is the same path with a flag set.
 */
#include "state.h"

#include <unistd.h>

#include <climits>

namespace keel {

void* AppHandle::state_slot(std::type_index type) const {
    auto it = s_->slots.find(type);
    return it == s_->slots.end() ? nullptr : it->second.get();
}

Window* AppHandle::webview_window(std::string_view label) const {
    auto it = s_->windows.find(label);
    return it == s_->windows.end() ? nullptr : it->second.get();
}

void AppHandle::exit(int code) const {
    if (s_->exiting)
        return;
    // Set before the event is sent, so a handler that calls exit again returns at once. The first
    // code wins.
    s_->exiting = true;
    s_->exit_code = code;
    if (s_->on_event) {
        AppHandle self(s_);
        s_->on_event(self, RunEvent{RunEventKind::exit_requested, code, {}});
    }
    if (s_->runtime)
        s_->runtime->quit();
}

void AppHandle::request_restart() const {
    // The flag is set first, so a restart asked for during an exit still takes effect, although
    // exit then returns early and keeps the earlier code.
    s_->restart = true;
    exit(0);
}

// An installed application keeps its resources in PREFIX/share/NAME beside PREFIX/bin/NAME.
std::optional<std::filesystem::path> AppHandle::resource_dir() const {
    char buf[PATH_MAX];
    auto n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::nullopt;
    // readlink adds no terminating NUL, so the length comes from n. For /usr/bin/demo the result
    // is /usr/share/demo, provided that directory exists.
    std::filesystem::path exe(std::string(buf, static_cast<size_t>(n)));
    auto dir = exe.parent_path().parent_path() / "share" / exe.filename();
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return std::nullopt;
    return dir;
}

const PackageInfo& AppHandle::package_info() const {
    return s_->context.package;
}
const std::optional<Image>& AppHandle::default_window_icon() const {
    return s_->context.default_window_icon;
}
const Config& AppHandle::config() const {
    return s_->context.config;
}
// Null when the application has no permission set.
const acl::Authority* AppHandle::authority() const {
    return s_->context.authority.get();
}
// Usable from plugin initialisation, which follows the runtime's creation, until App::run resets
// it.
backend::Runtime& AppHandle::runtime() const {
    return *s_->runtime;
}

Result<void> AppHandle::add_tray(backend::TraySpec spec) const {
    auto tray = s_->runtime->create_tray(std::move(spec));
    if (!tray)
        return fail(std::move(tray).error());
    // The state owns the tray from here on, so the caller has nothing to keep.
    s_->trays.push_back(std::move(*tray));
    return {};
}

} // namespace keel
