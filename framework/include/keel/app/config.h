// The application's configuration record: fixed before the application is built.
#pragma once

#include "keel/url/url.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace keel {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

enum class TitleBarStyle { visible, transparent, overlay };
enum class Theme { light, dark };

struct WindowConfig {
    std::string label = "main";
    bool create = true;
    std::string url = "index.html"; // resolved against the own-content base
    std::string title = "app";
    double width = 800, height = 600;
    std::optional<double> min_width, min_height, max_width, max_height;
    std::optional<double> x, y;
    bool center = false;
    std::optional<Rgba> background_color;
    bool accept_first_mouse = false;
    bool drag_drop_enabled = true;
    bool focus = true;
    bool resizable = true, maximizable = true, minimizable = true, closable = true;
    bool visible = true, decorations = true, shadow = true;
    TitleBarStyle title_bar_style = TitleBarStyle::visible;
    std::optional<Theme> theme;
    bool fullscreen = false, maximized = false, transparent = false;
    bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false,
         content_protected = false;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    std::optional<std::string> user_agent, proxy_url, data_directory, parent;
    bool prevent_overflow = false;
};

struct SecurityConfig {
    std::optional<std::string> csp, dev_csp;
    bool freeze_prototype = false;
};

struct AppSection {
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    bool with_global_api = false;
    // Name of the global page API object, e.g. "__APP__".
    std::string global_api_name = "__KEEL__";
};

// Where the front end comes from: a web address, or a folder of built-in files.
using FrontendDist = std::variant<url::Url, std::filesystem::path>;

struct BuildConfig {
    std::optional<url::Url> dev_url;
    std::optional<FrontendDist> frontend_dist;
};

struct BundleConfig {
    std::vector<std::string> icon;
};

struct Config {
    std::optional<std::string> product_name;
    std::optional<std::string> version;
    std::string identifier;
    AppSection app;
    BuildConfig build;
    BundleConfig bundle;
    // Handed to each plugin, by name, when it is initialised.
    std::map<std::string, nlohmann::json> plugins;
};

} // namespace keel
