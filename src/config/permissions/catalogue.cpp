// The manifest catalogue: every component's commands, and which permissions form its default set.
// Each command yields an allow and a deny permission by the naming rule.
#include "config/permissions/permissions.h"

#include <keel/acl/naming.h>

#include <string_view>
#include <vector>

namespace brix {

namespace {

using keel::acl::Permission;
using keel::acl::ScopeValue;

// Says how a manifest's default permission set is derived. default_members turns the form and the
// items into permission identifiers, and build leaves the set out altogether for Form::none.
struct DefaultSet {
    // every_allow takes the allow permission of each command in the row, members uses the items
    // exactly as written, and allow_of turns items that are command names into allow identifiers.
    enum class Form { none, every_allow, members, allow_of };
    Form form;
    // Not read for none and every_allow. The views must point at text that lives as long as the
    // table, as string literals do; a view of a temporary string would dangle.
    std::vector<std::string_view> items; // identifiers (members) or commands (allow_of)
};

// Defined ahead of the table because objects at namespace scope in one file are initialised in
// order of definition, and the rows copy these two values while the table is built.
const DefaultSet no_default_set{DefaultSet::Form::none, {}};
const DefaultSet every_allow{DefaultSet::Form::every_allow, {}};
// Takes finished identifiers, so an item can be one that no command yields, such as
// allow-default-urls, or one that points to another manifest's set, such as core:path:default.
DefaultSet members(std::vector<std::string_view> identifiers) {
    return {DefaultSet::Form::members, std::move(identifiers)};
}
// Takes command names in the same spelling as the row's command list. Nothing here compares the
// two lists, so an item has to be copied exactly from the commands for its identifier to have a
// permission behind it.
DefaultSet allow_of(std::vector<std::string_view> commands) {
    return {DefaultSet::Form::allow_of, std::move(commands)};
}

// A permission that grants a scope and no command.
struct ScopePermission {
    std::string_view identifier;
    std::vector<std::string_view> urls;
};

// One row of source data for one manifest. build expands it: the commands become allow and deny
// permissions, the scope permissions join them in the same map, and the default set refers to them
// by identifier.
struct ManifestTable {
    // Serves both as the manifest's own key and as its key in the catalogue. The grants use it as
    // the first half of a reference, as in {"opener", "default"}.
    std::string_view key;
    // Names need to be unique only within a row: set_icon occurs in core:menu, core:tray and
    // core:window, and each manifest holds its own permissions for it.
    std::vector<std::string_view> commands;
    DefaultSet default_set;
    // The empty default lets a row end after its default set; opener is the row that fills this
    // in.
    std::vector<ScopePermission> scope_permissions = {};
};

// clang-format off
const std::vector<ManifestTable> manifests = {
    {"__app-acl__", {"drag_file_export", "file_export_supported"},
        no_default_set},
    {"core", {},
        members({"core:path:default", "core:event:default", "core:window:default",
                 "core:webview:default", "core:app:default", "core:image:default",
                 "core:resources:default", "core:menu:default", "core:tray:default"})},
    {"core:app", {"app_hide", "app_show", "bundle_type", "default_window_icon",
                  "fetch_data_store_identifiers", "identifier", "keel_version", "name",
                  "register_listener", "remove_data_store", "remove_listener", "set_app_theme",
                  "set_dock_visibility", "supports_multiple_windows", "version"},
        members({"allow-version", "allow-name", "allow-keel-version", "allow-identifier",
                 "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                 "allow-supports-multiple-windows"})},
    {"core:event", {"emit", "emit_to", "listen", "unlisten"},
        every_allow},
    {"core:image", {"from_bytes", "from_path", "new", "rgba", "size"},
        every_allow},
    {"core:menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled",
                   "items", "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                   "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                   "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                   "set_text", "text"},
        every_allow},
    {"core:path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize",
                   "resolve", "resolve_directory"},
        every_allow},
    {"core:resources", {"close"},
        members({"allow-close"})},
    {"core:tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                   "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                   "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
        every_allow},
    {"core:webview", {"clear_all_browsing_data", "create_webview", "create_webview_window",
                      "get_all_webviews", "internal_toggle_devtools", "print", "reparent",
                      "set_webview_auto_resize", "set_webview_background_color",
                      "set_webview_focus", "set_webview_position", "set_webview_size",
                      "set_webview_zoom", "webview_close", "webview_hide", "webview_position",
                      "webview_show", "webview_size"},
        members({"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                 "allow-internal-toggle-devtools"})},
    {"core:window", {"activity_name", "available_monitors", "center", "close", "create",
                     "current_monitor", "cursor_position", "destroy", "get_all_windows", "hide",
                     "inner_position", "inner_size", "internal_toggle_maximize",
                     "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
                     "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                     "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize",
                     "minimize", "monitor_from_point", "outer_position", "outer_size",
                     "primary_monitor", "request_user_attention", "scale_factor",
                     "scene_identifier", "set_always_on_bottom", "set_always_on_top",
                     "set_background_color", "set_badge_count", "set_badge_label",
                     "set_closable", "set_content_protected", "set_cursor_grab",
                     "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
                     "set_decorations", "set_effects", "set_enabled", "set_focus",
                     "set_focusable", "set_fullscreen", "set_icon", "set_ignore_cursor_events",
                     "set_max_size", "set_maximizable", "set_min_size", "set_minimizable",
                     "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable",
                     "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints",
                     "set_skip_taskbar", "set_theme", "set_title", "set_title_bar_style",
                     "set_visible_on_all_workspaces", "show", "start_dragging",
                     "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize",
                     "unminimize"},
        allow_of({"get_all_windows", "scale_factor", "inner_position", "outer_position",
                  "inner_size", "outer_size", "is_fullscreen", "is_minimized", "is_maximized",
                  "is_focused", "is_decorated", "is_resizable", "is_maximizable",
                  "is_minimizable", "is_closable", "is_visible", "is_enabled", "title",
                  "current_monitor", "primary_monitor", "monitor_from_point",
                  "available_monitors", "cursor_position", "theme", "is_always_on_top",
                  "activity_name", "scene_identifier", "internal_toggle_maximize"})},
    {"deep-link", {"get_current", "is_registered", "register", "unregister"},
        members({"allow-get-current"})},
    {"drag-out", {"is_supported", "start_drag"},
        every_allow},
    {"log", {"log"},
        members({"allow-log"})},
    {"opener", {"open_path", "open_url", "reveal_item_in_dir"},
        members({"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}),
        {{"allow-default-urls", {"mailto:*", "tel:*", "http://*", "https://*"}}}},
    {"process", {"exit", "restart"},
        members({"allow-exit", "allow-restart"})},
    {"updater", {"check", "download", "download_and_install", "install"},
        every_allow},
};
// clang-format on

Permission scope_permission(const ScopePermission& table) {
    Permission permission;
    permission.identifier = std::string(table.identifier);
    std::vector<ScopeValue> values;
    for (std::string_view url : table.urls) {
        // Each pattern becomes an object of its own, so mailto:* is stored as {"url": "mailto:*"},
        // and opener's four patterns give four scope values.
        values.push_back(ScopeValue::object({{"url", url}}));
    }
    permission.scope_allowed = std::move(values);
    return permission;
}

// Works from the row alone and does not look at the manifest being built, so the order of the
// result is the order in the table and duplicates would be kept.
std::vector<std::string> default_members(const ManifestTable& table) {
    std::vector<std::string> ids;
    switch (table.default_set.form) {
    // build does not ask for members in this form; the case keeps the switch complete and would
    // give an empty list.
    case DefaultSet::Form::none:
        break;
    case DefaultSet::Form::every_allow:
        // A command added to such a row enters the default set by itself, which widens every grant
        // that refers to that default. For core:event the result is four identifiers, for emit,
        // emit_to, listen and unlisten.
        for (std::string_view command : table.commands) {
            ids.push_back(keel::acl::allow_identifier(command));
        }
        break;
    case DefaultSet::Form::members:
        // Copies the views into owned strings without applying the naming rule. For core the items
        // are the default sets of nine other manifests, which is how a row with no commands still
        // has a default.
        ids.assign(table.default_set.items.begin(), table.default_set.items.end());
        break;
    case DefaultSet::Form::allow_of:
        // Reads the items, not the row's commands. In core:window, set_badge_count is a command
        // but not an item, so it stays out of the default and the grants name
        // allow-set-badge-count separately.
        for (std::string_view command : table.default_set.items) {
            ids.push_back(keel::acl::allow_identifier(command));
        }
        break;
    }
    return ids;
}

keel::acl::Manifest build(const ManifestTable& table) {
    keel::acl::Manifest manifest;
    manifest.key = std::string(table.key);
    for (std::string_view command : table.commands) {
        keel::acl::add_command_permissions(manifest, command);
    }
    for (const ScopePermission& extra : table.scope_permissions) {
        // A scope permission replaces a generated one with the same identifier, so its name must
        // differ from the allow and deny names of the row's commands. allow-default-urls meets
        // this, as opener has no default_urls command.
        manifest.permissions.insert_or_assign(std::string(extra.identifier),
                                              scope_permission(extra));
    }
    // With Form::none there is no set called "default" to refer to. The grants therefore name the
    // two allow permissions of __app-acl__ one by one, while they can reach updater through
    // {"updater", "default"}.
    if (table.default_set.form != DefaultSet::Form::none) {
        manifest.default_set = keel::acl::PermissionSet{"default", "", default_members(table)};
    }
    return manifest;
}

} // namespace

// Builds a new catalogue on each call and gives it to the caller; build_context resolves the
// grants from it and then moves it into the Authority. The table is filled during static
// initialisation, so this must not be called from another file's static initialiser, which may run
// first.
keel::acl::Catalogue permission_catalogue() {
    keel::acl::Catalogue catalogue;
    for (const ManifestTable& table : manifests) {
        // Row keys have to be unique: a standard map's emplace keeps the first entry for a key and
        // drops a later one without an error.
        catalogue.emplace(std::string(table.key), build(table));
    }
    return catalogue;
}

} // namespace brix
