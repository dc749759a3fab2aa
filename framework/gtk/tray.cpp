// Tray icons as StatusNotifierItems through libayatana-appindicator3, which falls back to an
// XEmbed icon by itself when no StatusNotifierWatcher is on the session bus.
//
// The item names its icon and a theme folder; the panel loads the picture from there. So the
// image is written as PNG files into a private folder that lives as long as the icon.
//
// StatusNotifierItem has no template flag. A template icon is given the freedesktop
// "-symbolic" name and written twice:
//  - NAME-symbolic.symbolic.png: the form GTK's icon theme recolours (colour channels zero, the
//    mask in alpha). GTK-based panels and the XEmbed fallback draw it in the panel's foreground
//    colour.
//  - NAME-symbolic.png: the plain form, for panels that read only ordinary PNG files; those that
//    treat "-symbolic" PNGs as masks recolour it too, others show it in black.
#include "runtime.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libayatana-appindicator/app-indicator.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace keel::gtk {

namespace {

// Keeps icon names and folder names to characters every panel and file system takes.
std::string file_safe(std::string_view text) {
    std::string out;
    for (char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    return out;
}

// A private (0700) folder, removed with everything in it when the object goes.
class IconFolder {
public:
    static Result<IconFolder> create(const std::string& app_identifier) {
        const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
        std::filesystem::path base =
            runtime_dir && runtime_dir[0] == '/' ? runtime_dir : g_get_tmp_dir();
        std::string prefix = app_identifier.empty() ? "keel" : file_safe(app_identifier);
        std::string pattern = (base / (prefix + "-tray-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            return fail("cannot create a folder for the tray icon in " + base.string());
        return IconFolder(pattern);
    }

    IconFolder(IconFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    IconFolder& operator=(IconFolder&&) = delete;
    ~IconFolder() {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

private:
    explicit IconFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// A template icon keeps only its alpha: the colour is the panel's to choose.
std::vector<std::uint8_t> pixels_for(const Image& image, bool as_mask) {
    auto rgba = image.rgba;
    if (as_mask) {
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            rgba[i] = rgba[i + 1] = rgba[i + 2] = 0;
    }
    return rgba;
}

Result<void> write_png(const Image& image, bool as_mask, const std::filesystem::path& file) {
    auto rgba = pixels_for(image, as_mask);
    auto pixbuf = adopt(gdk_pixbuf_new_from_data(
        rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4), nullptr, nullptr));
    GError* raw = nullptr;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf.get(), file.c_str(), "png", &raw, nullptr)) {
        GErrorPtr error(raw);
        return fail("cannot write the tray icon " + file.string() + ": " +
                    (error ? error->message : "no image"));
    }
    return {};
}

struct IconFiles {
    IconFolder folder;
    std::string name;
};

Result<IconFiles> write_icon(const std::string& app_identifier, const std::string& tray_id,
                             const Image& image, bool is_template) {
    auto folder = IconFolder::create(app_identifier);
    if (!folder)
        return fail(std::move(folder).error());
    // Panels put every item's theme folder on one search path: the name must not clash with
    // another application's.
    std::string name = file_safe(app_identifier) + "-" + file_safe(tray_id);
    if (is_template) {
        name += "-symbolic";
        auto recoloured = write_png(image, true, folder->path() / (name + ".symbolic.png"));
        if (!recoloured)
            return fail(std::move(recoloured).error());
    }
    auto plain = write_png(image, is_template, folder->path() / (name + ".png"));
    if (!plain)
        return fail(std::move(plain).error());
    return IconFiles{std::move(*folder), std::move(name)};
}

struct DestroyWidget {
    void operator()(GtkWidget* widget) const {
        gtk_widget_destroy(widget);
        g_object_unref(widget);
    }
};

class GtkTray final : public backend::TrayImpl {
public:
    GtkTray(backend::TraySpec spec, std::optional<IconFiles> icon)
        : icon_(std::move(icon)), on_event_(std::move(spec.on_menu_event)) {
        menu_.reset(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())));
        for (auto& item : spec.menu)
            add_item(std::move(item));
        gtk_widget_show_all(menu_.get());

        const char* icon_name = icon_ ? icon_->name.c_str() : "";
        indicator_ =
            adopt(icon_ ? app_indicator_new_with_path(spec.id.c_str(), icon_name,
                                                      APP_INDICATOR_CATEGORY_APPLICATION_STATUS,
                                                      icon_->folder.path().c_str())
                        : app_indicator_new(spec.id.c_str(), icon_name,
                                            APP_INDICATOR_CATEGORY_APPLICATION_STATUS));
        app_indicator_set_menu(indicator_.get(), GTK_MENU(menu_.get()));
        app_indicator_set_status(indicator_.get(), APP_INDICATOR_STATUS_ACTIVE);
    }

private:
    struct Binding {
        GtkTray* tray;
        std::string id;
    };

    void add_item(backend::MenuItemSpec item) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(widget, item.enabled);
        auto& binding =
            bindings_.emplace_back(std::make_unique<Binding>(Binding{this, std::move(item.id)}));
        g_signal_connect(widget, "activate", G_CALLBACK(on_activate), binding.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);
    }

    static void on_activate(GtkMenuItem*, gpointer data) {
        auto* binding = static_cast<Binding*>(data);
        if (binding->tray->on_event_)
            binding->tray->on_event_(binding->id);
    }

    // Destroyed bottom up: the item leaves the panel first, then the menu (and with it the
    // signal connections), then the bindings, and the icon files last.
    std::optional<IconFiles> icon_;
    std::function<void(const std::string&)> on_event_;
    std::vector<std::unique_ptr<Binding>> bindings_;
    std::unique_ptr<GtkWidget, DestroyWidget> menu_;
    GObjectPtr<AppIndicator> indicator_;
};

} // namespace

Result<std::unique_ptr<backend::TrayImpl>> GtkRuntime::create_tray(backend::TraySpec spec) {
    std::optional<IconFiles> icon;
    if (spec.icon) {
        auto written = write_icon(services_.identifier, spec.id, *spec.icon, spec.icon_is_template);
        if (!written)
            return fail(std::move(written).error());
        icon.emplace(std::move(*written));
    }
    return std::unique_ptr<backend::TrayImpl>(
        std::make_unique<GtkTray>(std::move(spec), std::move(icon)));
}

} // namespace keel::gtk
