/*
 * Hangs a copy of the newest button press on the web view as object data, where last_button_press
 * finds it.
 */
#include "drag_out_press.h"

namespace keel::gtk {

namespace {

constexpr const char* press_key = "keel-last-button-press";

gboolean on_button_press(GtkWidget* view, GdkEvent* event, gpointer) {
    // Setting the key again frees the copy from the press before.
    g_object_set_data_full(G_OBJECT(view), press_key, gdk_event_copy(event),
                           reinterpret_cast<GDestroyNotify>(gdk_event_free));
    return FALSE; // the web view still handles the press
}

} // namespace

void keep_button_presses(WebKitWebView* view) {
    g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
}

// The view owns the event; the next press frees it.
GdkEvent* last_button_press(WebKitWebView* view) {
    return static_cast<GdkEvent*>(g_object_get_data(G_OBJECT(view), press_key));
}

} // namespace keel::gtk
