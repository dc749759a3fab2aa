// Revealing a file in the desktop's file manager: the freedesktop FileManager1 interface on the
// session bus, and, where no file manager offers it, the containing folder opened like a URL.
#include "gobject_ptr.h"
#include "runtime.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

namespace keel::gtk {

namespace {

struct Reveal {
    GtkRuntime* runtime;
    std::string path;
    std::string uri;
    std::function<void(Result<void>)> done;
};
using RevealPtr = std::unique_ptr<Reveal>;

std::string message_of(const GErrorPtr& error) {
    return error ? error->message : "unknown error";
}

// Most desktops answer a folder URL with a file-manager window on that folder.
void open_folder(RevealPtr reveal, const std::string& why) {
    const auto folder = std::filesystem::path(reveal->path).parent_path();
    GError* raw = nullptr;
    GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, &raw));
    GErrorPtr error(raw);
    Result<void> opened =
        uri ? reveal->runtime->open_url(uri.get()) : Result<void>(fail(message_of(error)));
    if (!opened)
        return reveal->done(
            fail("cannot reveal " + reveal->path + ": " + why + "; " + opened.error()));
    reveal->done({});
}

void on_shown(GObject* bus, GAsyncResult* result, gpointer data) {
    RevealPtr reveal(static_cast<Reveal*>(data));
    GError* raw = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw);
    GErrorPtr error(raw);
    if (reply) {
        g_variant_unref(reply);
        return reveal->done({});
    }
    open_folder(std::move(reveal), "no file manager took the request (" + message_of(error) + ")");
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    RevealPtr reveal(static_cast<Reveal*>(data));
    GError* raw = nullptr;
    auto bus = adopt(g_bus_get_finish(result, &raw));
    GErrorPtr error(raw);
    if (!bus)
        return open_folder(std::move(reveal), "no session bus (" + message_of(error) + ")");
    const gchar* uris[] = {reveal->uri.c_str(), nullptr};
    // ShowItems(URIs, startup id): the file manager opens the folder with the item selected.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1",
                           "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
                           "ShowItems", g_variant_new("(^ass)", uris, ""), G_VARIANT_TYPE("()"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, reveal.release());
}

} // namespace

void GtkRuntime::reveal_item(const std::string& path, std::function<void(Result<void>)> done) {
    GError* raw = nullptr;
    GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &raw));
    GErrorPtr error(raw);
    if (!uri)
        return done(fail("cannot reveal " + path + ": " + message_of(error)));
    auto reveal = std::make_unique<Reveal>(Reveal{this, path, uri.get(), std::move(done)});
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

} // namespace keel::gtk
