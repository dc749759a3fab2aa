/*
 * Builds a GTK window holding one web view from a WindowConfig and keeps the runtime informed of
 * its life. The constructor sets up window, view and signal handlers, registers the view so page
 * calls can be labelled, and shows the window last. create_window then starts the first page, and
 * a navigation asked for during that load waits in queued_. The end comes in two ways: GTK
 * destroys the widget, after which on_destroy clears the pointers and later calls fail, or the
 * object is deleted and destroys the widget itself.
 */
#include "drag_out_press.h"
#include "pixbuf.h"
#include "runtime.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>

namespace keel::gtk {

namespace {

// Maps 0..255 to 0..1: 255 gives 1.0 and 51 gives 0.2.
GdkRGBA to_gdk(Rgba c) {
    return GdkRGBA{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
}

void paint_background(GtkWidget* window, Rgba c) {
    char css[128];
    std::snprintf(css, sizeof css, "window { background-color: rgba(%u,%u,%u,%.3f); }", c.r, c.g,
                  c.b, c.a / 255.0);
    auto provider = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    // The style context keeps its own reference, so the provider outlives this function.
    gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The X server paints a window's background itself the moment it is mapped, before the
// toolkit has drawn anything; without this the first frames are black.
void paint_native_background(GtkWidget* window, gpointer data) {
    const auto* c = static_cast<const GdkRGBA*>(data);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gtk_widget_get_window(window), c);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void set_icon(GtkWindow* window, const Image& icon) {
    // An image that to_pixbuf refuses leaves the window's icon unset.
    if (auto pixbuf = to_pixbuf(icon))
        gtk_window_set_icon(window, pixbuf.get());
}

// Rounds to nearest, halves away from zero: 800.5 gives 801.
int px(double v) {
    return static_cast<int>(std::lround(v));
}

// Windows are opened in the application's own windows only; links meant for a new window are
// taken care of by the URL opener's page script.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
    // TRUE says the decision is made here; FALSE leaves other kinds to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

class GtkWindowImpl final : public backend::WindowImpl {
public:
    GtkWindowImpl(GtkRuntime& runtime, const WindowConfig& config, const std::optional<Image>& icon)
        : runtime_(runtime), label_(config.label) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        auto* win = GTK_WINDOW(window_);
        gtk_window_set_title(win, config.title.c_str());
        gtk_window_set_default_size(win, px(config.width), px(config.height));
        GdkGeometry geometry{};
        int hints = 0;
        // GTK takes both sides of a limit together, so a missing one gets a value that does not
        // bind: 0 for a minimum, 32767 for a maximum. With only max_width 800 the limit is 800 by
        // 32767.
        if (config.min_width || config.min_height) {
            geometry.min_width = px(config.min_width.value_or(0));
            geometry.min_height = px(config.min_height.value_or(0));
            hints |= GDK_HINT_MIN_SIZE;
        }
        if (config.max_width || config.max_height) {
            geometry.max_width = px(config.max_width.value_or(G_MAXSHORT));
            geometry.max_height = px(config.max_height.value_or(G_MAXSHORT));
            hints |= GDK_HINT_MAX_SIZE;
        }
        if (hints)
            gtk_window_set_geometry_hints(win, nullptr, &geometry,
                                          static_cast<GdkWindowHints>(hints));
        // A position needs both coordinates; with only one set, center decides.
        if (config.x && config.y)
            gtk_window_move(win, px(*config.x), px(*config.y));
        else if (config.center)
            gtk_window_set_position(win, GTK_WIN_POS_CENTER);
        gtk_window_set_resizable(win, config.resizable);
        gtk_window_set_deletable(win, config.closable);
        gtk_window_set_decorated(win, config.decorations);
        gtk_window_set_keep_above(win, config.always_on_top);
        gtk_window_set_keep_below(win, config.always_on_bottom);
        gtk_window_set_accept_focus(win, config.focus);
        if (config.visible_on_all_workspaces)
            gtk_window_stick(win);
        if (config.maximized)
            gtk_window_maximize(win);
        if (config.fullscreen)
            gtk_window_fullscreen(win);
        if (icon)
            set_icon(win, *icon);
        if (config.background_color) {
            paint_background(window_, *config.background_color);
            background_ = to_gdk(*config.background_color);
            // The handler needs the GdkWindow that realizing creates. It gets the address of a
            // member, since it runs after this block has ended.
            g_signal_connect_after(window_, "realize", G_CALLBACK(paint_native_background),
                                   &background_);
        }
        if (!config.maximizable || !config.minimizable)
            restrict_functions(config.maximizable, config.minimizable);

        auto* content = webkit_user_content_manager_new();
        // Added before the view loads anything; they run in the top frame ahead of the page's own
        // scripts.
        for (const auto& source : runtime.services().user_scripts) {
            auto* script = webkit_user_script_new(
                source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }
        // The context and content manager can only be given at construction. The view starts with
        // a floating reference, which the container takes over below, so the window owns it.
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", runtime.context(),
                                             "user-content-manager", content, nullptr));
        g_object_unref(content);
        if (config.background_color) {
            auto rgba = to_gdk(*config.background_color);
            webkit_web_view_set_background_color(view_, &rgba);
        }
        auto* settings = webkit_web_view_get_settings(view_);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        if (config.user_agent)
            webkit_settings_set_user_agent(settings, config.user_agent->c_str());
        g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
        keep_button_presses(view_);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        // The window has a single view, so both carry the window's label.
        runtime_.register_view(view_, ViewLabels{label_, label_});
        destroy_handler_ = g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
        // Comes after the realize handlers are connected, as showing realizes the window.
        if (config.visible)
            gtk_widget_show_all(window_);
        if (config.visible && config.focus)
            gtk_window_present(win);
    }

    // Once GTK has destroyed the window there is nothing left to do. Otherwise the handler goes
    // first, or gtk_widget_destroy would run on_destroy and post a window_closed for a window its
    // owner has dropped.
    ~GtkWindowImpl() override {
        if (!window_)
            return;
        g_signal_handler_disconnect(window_, destroy_handler_);
        runtime_.forget_view(view_);
        gtk_widget_destroy(window_);
    }

    // Needs a live view_, so navigate checks window_ first.
    void load(const std::string& url) { webkit_web_view_load_uri(view_, url.c_str()); }

    // A navigation asked for while the first page is still loading waits for that page to
    // finish: otherwise it cancels the first page, and the window shows nothing meanwhile.
    void load_first(const std::string& url) {
        // Flag and handlers are set before the load starts, so that its end cannot be missed.
        first_load_pending_ = true;
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
        load(url);
    }

    Result<void> show() override {
        if (!window_)
            return fail("the window is closed");
        gtk_widget_show(window_);
        return {};
    }
    Result<void> unminimize() override {
        if (!window_)
            return fail("the window is closed");
        gtk_window_deiconify(GTK_WINDOW(window_));
        return {};
    }
    Result<void> set_focus() override {
        if (!window_)
            return fail("the window is closed");
        gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
        return {};
    }
    Result<void> navigate(const std::string& url) override {
        if (!window_)
            return fail("the window is closed");
        // Only the newest address is kept: navigating to one page and then another during the
        // first load opens the second alone.
        if (first_load_pending_)
            queued_ = url;
        else
            load(url);
        return {};
    }
    Result<std::string> url() const override {
        if (!window_)
            return fail("the window is closed");
        const gchar* uri = webkit_web_view_get_uri(view_);
        if (!uri)
            return fail("the web view shows no page");
        return std::string(uri);
    }

private:
    static void on_destroy(GtkWidget*, gpointer self_ptr) {
        auto* self = static_cast<GtkWindowImpl*>(self_ptr);
        self->runtime_.forget_view(self->view_);
        // Null pointers make the public methods fail instead of touching a dead widget, and tell
        // the destructor to leave it alone.
        self->window_ = nullptr;
        self->view_ = nullptr;
        // Not from inside the widget's own destruction: the framework may drop this object.
        auto label = self->label_;
        auto* runtime = &self->runtime_;
        // The lambda holds the runtime and a copy of the label, not self, which may be deleted
        // before it runs.
        runtime->post([runtime, label] { runtime->window_closed(label); });
    }

    // A failed load emits load-failed and then a finished load-changed; the flag and the
    // disconnect make only the first count. The disconnect matches on this as data, so handlers
    // connected to the view with null data stay.
    void first_load_done() {
        if (!first_load_pending_)
            return;
        first_load_pending_ = false;
        g_signal_handlers_disconnect_by_data(view_, this);
        if (queued_)
            load(*std::exchange(queued_, std::nullopt));
    }
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
        if (event == WEBKIT_LOAD_FINISHED)
            static_cast<GtkWindowImpl*>(self)->first_load_done();
    }
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                   gpointer self) {
        static_cast<GtkWindowImpl*>(self)->first_load_done();
        // Lets WebKit go on with its own error handling.
        return FALSE;
    }

    // Takes away window-manager functions once the native window exists. The two flags travel
    // inside the data pointer, so nothing has to be freed. With maximizable false and minimizable
    // true they pack to 2; the maximize bit is clear, and ALL combined with MAXIMIZE means all but
    // maximize.
    void restrict_functions(bool maximizable, bool minimizable) {
        g_signal_connect(window_, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer data) {
                             auto flags = GPOINTER_TO_INT(data);
                             int functions = GDK_FUNC_ALL;
                             if (!(flags & 1))
                                 functions |=
                                     GDK_FUNC_MAXIMIZE; // with ALL, listed ones are removed
                             if (!(flags & 2))
                                 functions |= GDK_FUNC_MINIMIZE;
                             gdk_window_set_functions(gtk_widget_get_window(w),
                                                      static_cast<GdkWMFunction>(functions));
                         }),
                         GINT_TO_POINTER((maximizable ? 1 : 0) | (minimizable ? 2 : 0)));
    }

    GtkRuntime& runtime_;
    std::string label_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    gulong destroy_handler_ = 0;
    GdkRGBA background_{};
    bool first_load_pending_ = false;
    std::optional<std::string> queued_;
};

} // namespace

Result<std::unique_ptr<backend::WindowImpl>>
GtkRuntime::create_window(const WindowConfig& config, const std::string& start_url,
                          const std::optional<Image>& icon) {
    // On the heap from the start, because signal handlers keep this object's address.
    auto window = std::make_unique<GtkWindowImpl>(*this, config, icon);
    window->load_first(start_url);
    return std::unique_ptr<backend::WindowImpl>(std::move(window));
}

} // namespace keel::gtk
