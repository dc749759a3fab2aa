// Images handed to GTK: a window's icon, a drag's picture.
#pragma once

#include "gobject_ptr.h"
#include "keel/app/image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace keel::gtk {

// A copy of `image` as a pixbuf; null when it is empty or its pixels do not match its size.
GObjectPtr<GdkPixbuf> to_pixbuf(const Image& image);

} // namespace keel::gtk
