/*
 * Sets up the tray, starts the local service and points the main window at the remote page, in
 * that order. A tray failure is returned and skips the rest; the later steps are optional, so a
 * missing Node.js, script, window or a failed navigation still gives success.
 */
#include "shell/setup.h"
#include "config/config_record.h"
#include "shell/local_ai/find_node.h"
#include "shell/local_ai/local_ai_child.h"
#include "shell/local_ai/local_ai_service.h"
#include "shell/tray.h"

#include <brix/settings.h>

namespace brix {

namespace {

void start_local_ai(keel::AppHandle& app, const std::filesystem::path& node) {
    auto resources = app.resource_dir();
    if (!resources)
        return;
    // Spawned before the slot is locked, so the lock is held just for the hand-over.
    auto child = spawn_local_ai(*resources, node);
    if (!child)
        return;
    if (auto* slot = app.state<LocalAiChild>())
        slot->with([&](std::optional<ChildProcess>& held) { held = std::move(*child); });
}

} // namespace

keel::Result<void> setup_app(keel::AppHandle& app) {
    auto tray = setup_tray(app);
    if (!tray)
        return tray;
    if (auto node = find_node())
        start_local_ai(app, *node);
    if (auto* window = app.webview_window(MAIN_WINDOW_LABEL)) {
        if (auto target = keel::url::parse(REMOTE_APP_URL))
            (void)window->navigate(*target);
    }
    return {};
}

} // namespace brix
