/*
 * Checks the values built into the program: the config record, its plugin entries, the constants
 * derived from the maker host, and the context assembled from the built-in assets. Each test that
 * needs a record or context builds its own, so the tests share no state and can run in any order.
 * Both builders return a result that can hold an error, so it is asserted before anything is read
 * through it.
 */
#include "config/config_record.h"
#include "config/context.h"

#include <brix/settings.h>
#include <gtest/gtest.h>

namespace {

TEST(ConfigRecord, Values) {
    auto config = brix::config_record();
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->identifier, "io.brix.app");
    EXPECT_EQ(config->product_name, "BRIX");
    EXPECT_EQ(config->version, "0.4.2");
    // Must stop the test on a mismatch, because front() on an empty list is undefined.
    ASSERT_EQ(config->app.windows.size(), 1u);
    const auto& w = config->app.windows.front();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "BRIX");
    EXPECT_EQ(w.width, 1280);
    EXPECT_EQ(w.height, 832);
    EXPECT_EQ(w.min_width, 1024);
    EXPECT_EQ(w.min_height, 720);
    // The check fails as soon as one of the four is set, but the report does not say which.
    EXPECT_FALSE(w.max_width || w.max_height || w.x || w.y);
    EXPECT_TRUE(w.center && w.create && w.focus && w.accept_first_mouse);
    EXPECT_FALSE(w.drag_drop_enabled);
    ASSERT_TRUE(w.background_color);
    EXPECT_EQ(w.background_color->r, 230);
    EXPECT_EQ(w.background_color->g, 231);
    EXPECT_EQ(w.background_color->b, 223);
    EXPECT_EQ(w.background_color->a, 255);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_TRUE(w.visible && w.decorations && w.shadow);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top ||
                 w.always_on_bottom || w.visible_on_all_workspaces || w.content_protected);
    EXPECT_FALSE(w.incognito || w.zoom_hotkeys_enabled || w.prevent_overflow || w.theme);
    EXPECT_FALSE(config->app.security.csp || config->app.security.dev_csp);
    EXPECT_TRUE(config->app.with_global_api);
    ASSERT_TRUE(config->build.dev_url);
    EXPECT_EQ(config->build.dev_url->href(), "http://localhost:3000/");
    EXPECT_EQ(config->bundle.icon, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                             "icons/128x128@2x.png",
                                                             "icons/icon.icns", "icons/icon.ico"}));
}

TEST(ConfigRecord, PluginEntries) {
    auto config = brix::config_record();
    ASSERT_TRUE(config);
    ASSERT_EQ(config->plugins.size(), 2u);
    // Compared as parsed JSON, so spacing in the text does not matter.
    EXPECT_EQ(config->plugins.at("deep-link"),
              nlohmann::json::parse(R"({"desktop":{"schemes":["brix"]}})"));
    const auto& updater = config->plugins.at("updater");
    ASSERT_EQ(updater.size(), 2u);
    // Built from MAKER_HOST so that the expected endpoint follows a changed host.
    EXPECT_EQ(updater.at("endpoints"),
              nlohmann::json::array(
                  {"https://" + std::string(brix::MAKER_HOST) + "/api/desktop/update"}));
    EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
    EXPECT_FALSE(config->plugins.contains("opener"));
    EXPECT_FALSE(config->plugins.contains("process"));
}

TEST(Settings, DerivedFromTheMakerHost) {
    // The expected addresses are put together here again, so a constant that stops following the
    // host fails.
    const std::string origin = "https://" + std::string(brix::MAKER_HOST);
    EXPECT_EQ(brix::REMOTE_APP_URL, origin + "/go");
    EXPECT_EQ(brix::DOWNLOAD_PAGE_URL, origin + "/download");
    EXPECT_EQ(brix::MAKER_ORIGIN_PATTERN, origin + "/*");
    EXPECT_EQ(brix::STORAGE_HOST.size(), 32u);
}

TEST(Context, PackageIconAssetsAndScripts) {
    auto context = brix::build_context(brix::builtin_assets());
    ASSERT_TRUE(context) << context.error();
    EXPECT_EQ(context->package.name, "BRIX");
    EXPECT_EQ(keel::url::format(context->package.version), "0.4.2");
    EXPECT_FALSE(context->app_icon);
    EXPECT_FALSE(context->tray_icon);
    ASSERT_TRUE(context->default_window_icon);
    const auto& icon = *context->default_window_icon;
    ASSERT_EQ(icon.width, 32u);
    ASSERT_EQ(icon.height, 32u);
    // Four bytes per pixel: 32 * 32 * 4 = 4096. This also keeps the indexes used below in range.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Alpha is the fourth byte of a pixel, rows first: (16, 16) gives (16 * 32 + 16) * 4 + 3 =
    // 2115, and (31, 31) gives 4095, the last byte.
    auto alpha = [&](unsigned x, unsigned y) { return icon.rgba[(y * 32 + x) * 4 + 3]; };
    // Clear corners and a solid centre show that the icon has real transparency and that alpha
    // sits in the expected byte.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 0), 0);
    EXPECT_EQ(alpha(0, 31), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    ASSERT_TRUE(context->assets);
    EXPECT_EQ(context->assets->entries().size(), 1u);
    // Assets are looked up with a leading slash, while the window's url is written without one.
    EXPECT_TRUE(context->assets->get("/index.html"));
    EXPECT_EQ(context->page_scripts.size(), 6u);
}

} // namespace
