/*
 * Builds the configuration that the application starts from out of compiled-in constants.
 * config_record parses the development server address first, because that is the step it checks
 * for failure, and only then fills a keel::Config, taking the main window and the two plugin
 * blocks from the helpers. Each call returns a fresh value that the caller owns.
 */
#include "config/config_record.h"

#include <brix/settings.h>

namespace brix {

namespace {

keel::WindowConfig main_window() {
    keel::WindowConfig w;
    // The grants in resolved_grants are issued for the window name "main", so this label and that
    // list have to change together.
    w.label = std::string(MAIN_WINDOW_LABEL);
    w.create = true;
    w.url = "index.html";
    w.title = "BRIX";
    w.width = 1280;
    w.height = 832;
    w.min_width = 1024;
    w.min_height = 720;
    w.center = true;
    w.background_color = keel::Rgba{230, 231, 223, 255};
    w.accept_first_mouse = true;
    w.drag_drop_enabled = false;
    w.focus = true;
    w.incognito = false;
    w.zoom_hotkeys_enabled = false;
    return w;
}

nlohmann::json plugin_settings_deep_link() {
    // The explicit array call keeps a single scheme a JSON list, giving {"desktop": {"schemes":
    // ["brix"]}}.
    return {{"desktop", {{"schemes", nlohmann::json::array({"brix"})}}}};
}

nlohmann::json plugin_settings_updater() {
    return {{"endpoints", nlohmann::json::array({std::string(UPDATE_FEED_URL)})},
            {"pubkey", std::string(UPDATE_PUBLIC_KEY)}};
}

} // namespace

keel::Result<keel::Config> config_record() {
    auto dev_url = keel::url::parse(DEV_SERVER_URL);
    if (!dev_url)
        return keel::fail("the development server address does not parse: " + dev_url.error());

    keel::Config config;
    config.product_name = "BRIX";
    config.version = "0.4.2";
    config.identifier = "io.brix.app";
    config.app.windows = {main_window()};
    config.app.with_global_api = true;
    config.app.global_api_name = "__BRIX__";
    config.build.dev_url = std::move(*dev_url);
    config.build.frontend_dist = keel::FrontendDist{std::filesystem::path("splash")};
    config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                          "icons/icon.icns", "icons/icon.ico"};
    config.plugins = {{"deep-link", plugin_settings_deep_link()},
                      {"updater", plugin_settings_updater()}};
    return config;
}

} // namespace brix
