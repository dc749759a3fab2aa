// The grant groups as pages call their commands, written out independently of the catalogue.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace brix::test {

// Puts each bare command into the form that pages call: "app" with "keel_version" gives
// "plugin:app|keel_version". Order and duplicates are kept, and an empty list gives an empty
// result. Nothing is checked, so a wrong name shows up only in the tests that compare it with the
// catalogue or the grants.
inline std::vector<std::string> plugin_commands(const std::string& plugin,
                                                const std::vector<std::string>& commands) {
    std::vector<std::string> names;
    for (const std::string& command : commands) {
        names.push_back("plugin:" + plugin + "|" + command);
    }
    return names;
}

// Strings the lists together in the order given. Duplicates are not removed, so a name entered
// twice makes the result longer than the set of its names; the grant tests compare as sets and
// check the number of distinct names separately.
inline std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The 92 commands that the default set of "core" expands to: 8 for app, 4 for event, 5 for image,
// 22 for menu, 8 for path, 1 for resources, 12 for tray, 4 for webview and 28 for window. They are
// typed out by hand because a list computed from the catalogue would change along with it and hide
// a mistake. When a default set gains or loses a command, this list has to be changed too.
inline const std::vector<std::string>& group_a() {
    // Built on the first call and shared afterwards, so callers get a reference they can keep but
    // not modify.
    static const std::vector<std::string> names = joined({
        plugin_commands("app", {"bundle_type", "identifier", "name", "register_listener",
                                "remove_listener", "supports_multiple_windows", "version",
                                "keel_version"}),
        plugin_commands("event", {"emit", "emit_to", "listen", "unlisten"}),
        plugin_commands("image", {"from_bytes", "from_path", "new", "rgba", "size"}),
        plugin_commands("menu", {"append",
                                 "create_default",
                                 "get",
                                 "insert",
                                 "is_checked",
                                 "is_enabled",
                                 "items",
                                 "new",
                                 "popup",
                                 "prepend",
                                 "remove",
                                 "remove_at",
                                 "set_accelerator",
                                 "set_as_app_menu",
                                 "set_as_help_menu_for_nsapp",
                                 "set_as_window_menu",
                                 "set_as_windows_menu_for_nsapp",
                                 "set_checked",
                                 "set_enabled",
                                 "set_icon",
                                 "set_text",
                                 "text"}),
        plugin_commands("path", {"basename", "dirname", "extname", "is_absolute", "join",
                                 "normalize", "resolve", "resolve_directory"}),
        plugin_commands("resources", {"close"}),
        plugin_commands("tray",
                        {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                         "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                         "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}),
        plugin_commands("webview", {"get_all_webviews", "internal_toggle_devtools",
                                    "webview_position", "webview_size"}),
        plugin_commands("window", {"activity_name",
                                   "available_monitors",
                                   "current_monitor",
                                   "cursor_position",
                                   "get_all_windows",
                                   "inner_position",
                                   "inner_size",
                                   "internal_toggle_maximize",
                                   "is_always_on_top",
                                   "is_closable",
                                   "is_decorated",
                                   "is_enabled",
                                   "is_focused",
                                   "is_fullscreen",
                                   "is_maximizable",
                                   "is_maximized",
                                   "is_minimizable",
                                   "is_minimized",
                                   "is_resizable",
                                   "is_visible",
                                   "monitor_from_point",
                                   "outer_position",
                                   "outer_size",
                                   "primary_monitor",
                                   "scale_factor",
                                   "scene_identifier",
                                   "theme",
                                   "title"}),
    });
    return names;
}

// Four commands. Granted like group A to the start page, the maker origin and the localhost
// origins, but listed apart because the default set of "core" does not contain them:
// set_badge_count belongs to the window plugin, yet has to be granted by name.
inline const std::vector<std::string>& group_b() {
    static const std::vector<std::string> names = joined({
        plugin_commands("deep-link", {"get_current"}),
        plugin_commands("opener", {"open_url", "reveal_item_in_dir"}),
        plugin_commands("window", {"set_badge_count"}),
    });
    return names;
}

// Seven commands for the start page and the maker origin only; the localhost origins must be
// refused them. The first two belong to the application itself and not to a plugin, so they are
// written without the "plugin:" prefix and go into the list as they are.
inline const std::vector<std::string>& group_c() {
    static const std::vector<std::string> names = joined({
        {"drag_file_export", "file_export_supported"},
        plugin_commands("process", {"restart"}),
        plugin_commands("updater", {"check", "download", "download_and_install", "install"}),
    });
    return names;
}

// What a localhost page may call: 92 and 4 make 96 commands. It is put together anew on each call,
// so the result belongs to the caller.
inline std::vector<std::string> group_ab() {
    return joined({group_a(), group_b()});
}

// What the start page and the maker origin may call. The groups do not overlap, so 92, 4 and 7
// make 103 distinct names.
inline std::vector<std::string> all_granted() {
    return joined({group_a(), group_b(), group_c()});
}

} // namespace brix::test
