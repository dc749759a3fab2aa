/*
 * Checks tray icons and menus before they reach the platform, then hands them over as a plain
 * specification. Items are checked when created and duplicate ids when the menu is put together,
 * so the build step only has to check the tray's id and icon. The application handle then creates
 * the tray and keeps it.
 */
#include "keel/app/tray.h"
#include "keel/app/app.h"
#include "keel/url/percent_encoding.h"

#include <set>

namespace keel {

namespace {

// The lossy conversion replaces invalid sequences, so the text comes back unchanged only if it was
// valid.
bool is_utf8(std::string_view text) {
    return url::utf8_lossy(text) == text;
}

// The platform menus take C strings: an embedded NUL would cut the text short.
bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

Result<void> check_icon(const Image& icon) {
    if (icon.width == 0 || icon.height == 0)
        return fail("the tray icon has no pixels");
    // Four bytes per pixel: a 16 by 16 icon needs exactly 1024. Starting with size_t makes the
    // whole product use that width.
    if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return fail("the tray icon's pixel data does not match its size");
    return {};
}

} // namespace

Result<MenuItem> MenuItem::create(std::string id, std::string text, bool enabled) {
    if (id.empty())
        return fail("a menu item needs an id");
    if (!is_utf8(text) || has_nul(text))
        return fail("the text of menu item `" + id + "` is not valid UTF-8 text");
    return MenuItem(backend::MenuItemSpec{std::move(id), std::move(text), enabled});
}

Result<Menu> Menu::create(std::vector<MenuItem> items) {
    std::set<std::string_view> seen;
    for (const auto& item : items) {
        // insert reports false when the id is already in the set. Ids must be unique because a
        // menu event carries nothing but the id.
        if (!seen.insert(item.id()).second)
            return fail("the menu has two items with the id `" + item.id() + "`");
    }
    return Menu(std::move(items));
}

TrayBuilder& TrayBuilder::menu(Menu menu) {
    menu_ = std::move(menu);
    return *this;
}
TrayBuilder& TrayBuilder::on_menu_event(MenuEventFn handler) {
    on_menu_event_ = std::move(handler);
    return *this;
}
TrayBuilder& TrayBuilder::icon(Image image) {
    icon_ = std::move(image);
    return *this;
}
TrayBuilder& TrayBuilder::icon_as_template(bool is_template) {
    icon_is_template_ = is_template;
    return *this;
}

Result<void> TrayBuilder::build(AppHandle& app) {
    if (id_.empty())
        return fail("a tray icon needs an id");
    if (icon_) {
        auto checked = check_icon(*icon_);
        if (!checked)
            return checked;
    }
    backend::TraySpec spec;
    // The builder's fields are copied, not moved, so it keeps its settings after this call.
    spec.id = id_;
    if (menu_) {
        for (const auto& item : menu_->items())
            spec.menu.push_back(item.spec());
    }
    if (on_menu_event_) {
        // The handle is captured by value, so the callback does not depend on the caller's
        // variable. mutable lets the handler receive it as non-const.
        spec.on_menu_event = [app, handler = on_menu_event_](const std::string& item_id) mutable {
            handler(app, MenuEvent{item_id});
        };
    }
    spec.icon = icon_;
    // Without an icon the template flag is dropped, even if it was set.
    spec.icon_is_template = icon_ && icon_is_template_;
    return app.add_tray(std::move(spec));
}

} // namespace keel
