// The last button press on a web view, kept for starting a drag: page calls reach native code
// with no current event, and GTK needs the press to know the device, button and time.
#pragma once

#include <webkit2/webkit2.h>

namespace keel::gtk {

// Keeps a copy of every button press on the view, for the life of the view.
void keep_button_presses(WebKitWebView* view);
// The last press on the view; null when there was none.
GdkEvent* last_button_press(WebKitWebView* view);

} // namespace keel::gtk
