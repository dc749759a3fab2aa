/*
 * Copies RGBA pixels into a new pixbuf.
 */
#include "pixbuf.h"

namespace keel::gtk {

GObjectPtr<GdkPixbuf> to_pixbuf(const Image& image) {
    if (image.width == 0 || image.rgba.size() != size_t{image.width} * image.height * 4)
        return nullptr;
    // g_bytes_new copies the pixels and the pixbuf holds its own reference to them, so image may
    // go away afterwards.
    auto* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
        static_cast<int>(image.height), static_cast<int>(image.width * 4)));
    g_bytes_unref(bytes);
    return pixbuf;
}

} // namespace keel::gtk
