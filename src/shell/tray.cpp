/*
 * Builds the status-area icon and its menu, and carries out the menu choices. The rows come from
 * one table, and their ids are the contract with the event handler, which compares the same
 * strings. Menu and tray errors go back to the caller, while an undecodable image merely changes
 * the icon.
 */
#include "shell/tray.h"
#include "config/config_record.h"

#include "keel/plugins/opener.h"
#include "keel/url/semver.h"

#include <brix/assets.h>
#include <brix/settings.h>

#include <array>

namespace brix {

namespace {

struct ItemRow {
    std::string_view id;
    std::string text;
    bool enabled;
};

// An id changed here must change in on_tray_menu_event too; the version row is disabled and has no
// branch there.
std::array<ItemRow, 4> menu_table(const keel::PackageInfo& package) {
    return {{
        {"version", "BRIX " + keel::url::format(package.version), false},
        {"updates", "Check for Updates\u2026", true},
        {"open", "Open BRIX", true},
        {"quit", "Quit BRIX", true},
    }};
}

keel::Result<keel::Menu> tray_menu(const keel::PackageInfo& package) {
    std::vector<keel::MenuItem> items;
    // The loop keeps the temporary table alive, which lets each row's text be moved out.
    for (auto& row : menu_table(package)) {
        auto item = keel::MenuItem::create(std::string(row.id), std::move(row.text), row.enabled);
        if (!item)
            return keel::fail(std::move(item).error());
        items.push_back(std::move(*item));
    }
    return keel::Menu::create(std::move(items));
}

// Shown and unminimized before it is focused; each result is dropped, so one failed step does not
// stop the next.
void bring_back_main_window(keel::AppHandle& app) {
    auto* window = app.webview_window(MAIN_WINDOW_LABEL);
    if (!window)
        return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
}

} // namespace

keel::Result<void> setup_tray(keel::AppHandle& app) {
    return setup_tray(app, assets::tray_png);
}

keel::Result<void> setup_tray(keel::AppHandle& app, std::span<const std::uint8_t> tray_png) {
    auto menu = tray_menu(app.package_info());
    if (!menu)
        return keel::fail(std::move(menu).error());
    keel::TrayBuilder tray{std::string(TRAY_ID)};
    tray.menu(std::move(*menu)).on_menu_event(on_tray_menu_event);
    // Only the tray image is marked as a template, which the platform draws from its alpha alone;
    // the fallback icon keeps its colours. With neither, the tray is built without an icon.
    if (auto image = keel::image_from_png(tray_png)) {
        tray.icon(std::move(*image)).icon_as_template(true);
    } else if (const auto& fallback = app.default_window_icon()) {
        tray.icon(*fallback);
    }
    return tray.build(app);
}

void on_tray_menu_event(keel::AppHandle& app, const keel::MenuEvent& event) {
    if (event.id == "quit")
        app.exit(0);
    else if (event.id == "open")
        bring_back_main_window(app);
    else if (event.id == "updates")
        (void)keel::plugins::open_url_default(app, std::string(DOWNLOAD_PAGE_URL));
}

} // namespace brix
