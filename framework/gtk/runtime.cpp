/*
 * Owns the pieces the rest of the backend shares: the web context with its data folders, the table
 * from web views to labels, and the GLib main loop. Construction makes the context and then
 * registers the private schemes on it; run creates the loop, and work reaches it through post.
 * Scheme handlers and windows call back into this object, so it must outlive them.
 */
#include "runtime.h"

#include <gtk/gtk.h>

#include <filesystem>

namespace keel::gtk {

namespace {

// Website data (cookies, local storage, caches) persists between runs in folders named
// after the application identifier.
GObjectPtr<WebKitWebContext> make_context(const std::string& identifier) {
    auto data = std::filesystem::path(g_get_user_data_dir()) / identifier;
    auto cache = std::filesystem::path(g_get_user_cache_dir()) / identifier;
    auto manager = adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    return adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
}

gboolean run_posted(gpointer data) {
    auto* f = static_cast<std::function<void()>*>(data);
    (*f)();
    // One run per post: removal makes GLib call delete_posted, which also frees work that never
    // got to run.
    return G_SOURCE_REMOVE;
}

void delete_posted(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

} // namespace

GtkRuntime::GtkRuntime(backend::WebServices services)
    : services_(std::move(services)), context_(make_context(services_.identifier)) {
    register_schemes(*this);
}

GtkRuntime::~GtkRuntime() {
    if (loop_)
        g_main_loop_unref(loop_);
}

const ViewLabels* GtkRuntime::labels_of(WebKitWebView* view) const {
    auto it = views_.find(view);
    return it == views_.end() ? nullptr : &it->second;
}

void GtkRuntime::window_closed(const std::string& label) {
    if (services_.on_window_closed)
        services_.on_window_closed(label);
}

void GtkRuntime::run(std::function<void()> on_ready) {
    loop_ = g_main_loop_new(nullptr, FALSE);
    // Queued before the loop starts, so on_ready runs inside it and may already call quit.
    post(std::move(on_ready));
    g_main_loop_run(loop_);
}

void GtkRuntime::quit() {
    if (loop_)
        g_main_loop_quit(loop_);
}

void GtkRuntime::post(std::function<void()> f) {
    // Default priority puts posted work level with window events rather than behind them, as the
    // usual idle priority would.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(f)),
                    delete_posted);
}

// The default browser, as the desktop's own opener chooses it.
Result<void> GtkRuntime::open_url(const std::string& url) {
    const gchar* argv[] = {"xdg-open", url.c_str(), nullptr};
    GError* raw = nullptr;
    // Success means only that xdg-open started; its exit status is not seen. No shell is involved,
    // so the URL needs no quoting.
    if (!g_spawn_async(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                       nullptr, nullptr, &raw)) {
        GErrorPtr error(raw);
        return fail(std::string("cannot run xdg-open: ") + error->message);
    }
    return {};
}

} // namespace keel::gtk

namespace keel::backend {

Result<std::unique_ptr<Runtime>> make_platform_runtime(WebServices services) {
    if (!gtk_init_check(nullptr, nullptr))
        return fail("cannot open a display (GTK could not be initialised)");
    return std::unique_ptr<Runtime>(std::make_unique<gtk::GtkRuntime>(std::move(services)));
}

} // namespace keel::backend
