#include "keel/app/image.h"
#include "gobject_ptr.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>

namespace keel {

namespace {

// gdk-pixbuf keeps straight (not premultiplied) alpha; rows may be padded.
Image copy_rgba(GdkPixbuf* pixbuf) {
    auto width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
    auto height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::uint32_t y = 0; y < height; ++y)
        std::memcpy(image.rgba.data() + std::size_t{y} * width * 4, pixels + y * stride,
                    std::size_t{width} * 4);
    return image;
}

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// gdk-pixbuf hands back a partly decoded image for a file cut short after its header, so the
// chunk sequence is walked first: signature, chunks within the data, IEND reached. libpng checks
// the rest (CRCs, chunk order, the compressed data).
Result<void> check_complete(std::span<const std::uint8_t> png) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < sizeof signature ||
        !std::equal(std::begin(signature), std::end(signature), png.begin()))
        return fail("not a PNG: no PNG signature");
    for (std::size_t at = sizeof signature; png.size() - at >= 12;) {
        std::size_t length = be32(png, at);
        if (length > png.size() - at - 12)
            break;
        if (std::memcmp(png.data() + at + 4, "IEND", 4) == 0)
            return {};
        at += 12 + length;
    }
    return fail("not a decodable PNG: the data ends before the image does");
}

} // namespace

Result<Image> image_from_png(std::span<const std::uint8_t> png) {
    auto complete = check_complete(png);
    if (!complete)
        return fail(std::move(complete).error());
    GError* raw = nullptr;
    auto loader = gtk::adopt(gdk_pixbuf_loader_new_with_type("png", &raw));
    if (!loader) {
        gtk::GErrorPtr error(raw);
        return fail(std::string("no PNG decoder: ") + error->message);
    }
    bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &raw);
    // Closing is required even after a failed write; the first error is the one to report.
    bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &raw : nullptr);
    if (!written || !closed) {
        gtk::GErrorPtr error(raw);
        return fail(std::string("not a decodable PNG: ") +
                    (error ? error->message : "unknown error"));
    }
    GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get()); // owned by the loader
    if (!decoded)
        return fail("not a decodable PNG: no image in the data");
    if (gdk_pixbuf_get_bits_per_sample(decoded) != 8 ||
        gdk_pixbuf_get_colorspace(decoded) != GDK_COLORSPACE_RGB)
        return fail("not a decodable PNG: unsupported pixel format");
    if (gdk_pixbuf_get_has_alpha(decoded))
        return copy_rgba(decoded);
    auto with_alpha = gtk::adopt(gdk_pixbuf_add_alpha(decoded, FALSE, 0, 0, 0));
    if (!with_alpha)
        return fail("not a decodable PNG: out of memory");
    return copy_rgba(with_alpha.get());
}

} // namespace keel
