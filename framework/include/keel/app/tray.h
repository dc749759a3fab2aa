// Status-area (tray) icons with a menu of plain items.
#pragma once

#include "keel/app/image.h"
#include "keel/backend/runtime.h"
#include "keel/result.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace keel {

class AppHandle;

// One entry of a tray menu; its id is what the menu event carries when it is chosen.
class MenuItem {
public:
    // Fails for an empty id or a text that is not UTF-8 (the platform menus take only UTF-8).
    static Result<MenuItem> create(std::string id, std::string text, bool enabled);

    const std::string& id() const { return spec_.id; }
    const std::string& text() const { return spec_.text; }
    bool enabled() const { return spec_.enabled; }
    const backend::MenuItemSpec& spec() const { return spec_; }

private:
    explicit MenuItem(backend::MenuItemSpec spec) : spec_(std::move(spec)) {}
    backend::MenuItemSpec spec_;
};

// Items in display order, without separators or submenus.
class Menu {
public:
    // Fails when two items share an id: a choice could not be told apart.
    static Result<Menu> create(std::vector<MenuItem> items);

    const std::vector<MenuItem>& items() const { return items_; }

private:
    explicit Menu(std::vector<MenuItem> items) : items_(std::move(items)) {}
    std::vector<MenuItem> items_;
};

struct MenuEvent {
    std::string id; // the chosen item's id
};

// Called on the main thread for every menu choice.
using MenuEventFn = std::function<void(AppHandle&, const MenuEvent&)>;

class TrayBuilder {
public:
    explicit TrayBuilder(std::string id) : id_(std::move(id)) {}

    TrayBuilder& menu(Menu menu);
    TrayBuilder& on_menu_event(MenuEventFn handler);
    TrayBuilder& icon(Image image);
    // A template icon is a mask: only its alpha channel counts, and the system draws it in the
    // colour that suits the panel.
    TrayBuilder& icon_as_template(bool is_template);

    // Shows the icon and keeps it registered for the life of the application.
    Result<void> build(AppHandle& app);

private:
    std::string id_;
    std::optional<Menu> menu_;
    MenuEventFn on_menu_event_;
    std::optional<Image> icon_;
    bool icon_is_template_ = false;
};

} // namespace keel
