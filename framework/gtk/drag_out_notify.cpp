/*
 * Sends one Notify call over the session bus and waits for the reply, reporting no error to the
 * caller when the bus or the service is missing.
 */
#include "drag_out_notify.h"
#include "gobject_ptr.h"

#include <gio/gio.h>

namespace keel::gtk {

void notify_failure(const std::string& app_name, const std::string& summary,
                    const std::string& body) {
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus)
        return;
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1)); // normal
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout)
    auto* args = g_variant_new("(susssas@a{sv}i)", app_name.c_str(), 0u, "", summary.c_str(),
                               body.c_str(), nullptr, g_variant_builder_end(&hints), -1);
    // The call consumes the floating args, so only the reply needs an unref; it is null when the
    // call fails.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify", args, G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply)
        g_variant_unref(reply);
}

} // namespace keel::gtk
