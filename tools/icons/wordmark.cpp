/*
 * Renders a fixed word with cairo into an 8-bit alpha surface and copies the result out as a
 * tightly packed coverage mask. The word is shaped twice: once at a trial size to measure its ink,
 * then at the size that fills the requested box. The second set of glyphs is shifted to the centre
 * and drawn. Cairo objects are held by owning pointers, so early error returns release them.
 */
#include "wordmark.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace brix::icons {
namespace {

// DejaVu Sans Bold (Debian: fonts-dejavu-core): a heavy sans that stays legible at 32 px.
constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kWord = "brix";

// Takes the cairo release function as a template argument, so the deleter has no state and the
// pointers need no function passed at construction.
template <auto Destroy> struct Deleter {
    template <class T> void operator()(T* p) const { Destroy(p); }
};
using Surface = std::unique_ptr<cairo_surface_t, Deleter<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Deleter<cairo_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t, Deleter<cairo_font_options_destroy>>;
using Glyphs = std::unique_ptr<cairo_glyph_t, Deleter<cairo_glyph_free>>;

// `ink` is the bounding box of the marks themselves, measured after tracking has been applied.
struct Run {
    Glyphs glyphs;
    int count = 0;
    cairo_text_extents_t ink{};
};

// Glyphs of the word at the context's current font size, letters spaced by `tracking_em`.
keel::Result<Run> shape(cairo_t* cr, double size, double tracking_em) {
    // Must come before the scaled font is fetched, which reflects the size set at that moment.
    cairo_set_font_size(cr, size);
    cairo_glyph_t* raw = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, kWord, -1, &raw, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return keel::fail("cannot shape the word");
    // Ownership passes to the run here; `raw` remains a plain view for the adjustments below.
    Run run{Glyphs(raw), count, {}};
    // Each glyph moves by its index times the tracking, so the shifts add up along the word: at
    // size 100 and -0.04 em, the glyph at index 3 moves 12 units left.
    for (int i = 0; i < count; ++i)
        raw[i].x += i * tracking_em * size;
    cairo_glyph_extents(cr, raw, count, &run.ink);
    return run;
}

} // namespace

keel::Result<Mask> draw_wordmark(const WordmarkLayout& layout) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_A8, layout.width, layout.height));
    Context cr(cairo_create(surface.get()));
    // Cairo reports a failed surface through the context created on it, so one check covers both.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return keel::fail("cannot create a drawing surface");

    // Unhinted outlines scale linearly, so a size measured once fits exactly.
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr.get(), options.get());
    cairo_select_font_face(cr.get(), kFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);

    // An arbitrary trial size; it cancels out when the final size is computed.
    constexpr double kProbe = 100;
    auto probe = shape(cr.get(), kProbe, layout.tracking_em);
    if (!probe)
        return keel::fail(probe.error());
    // The tighter direction decides. If the trial ink were 200 x 80 and the box 150 x 64, the
    // ratios would be 0.75 and 0.8, giving size 75.
    double size = kProbe * std::min(layout.max_ink_width / probe->ink.width,
                                    layout.max_ink_height / probe->ink.height);
    auto run = shape(cr.get(), size, layout.tracking_em);
    if (!run)
        return keel::fail(run.error());

    // Centre the ink, then snap the pen to whole pixels so stems and baseline stay crisp.
    double dx = std::round((layout.width - run->ink.width) / 2 - run->ink.x_bearing);
    // The bearing is the offset from the pen to the ink's top edge, negative for ink above the
    // baseline. With height 72, ink height 64 and bearing -64, the baseline lands at 4 + 64 = 68.
    double dy = std::round((layout.height - run->ink.height) / 2 - run->ink.y_bearing);
    for (int i = 0; i < run->count; ++i) {
        run->glyphs.get()[i].x += dx;
        run->glyphs.get()[i].y += dy;
    }
    // The surface stores alpha alone, so the opacity of 1 matters and the colour does not.
    cairo_set_source_rgba(cr.get(), 0, 0, 0, 1);
    cairo_show_glyphs(cr.get(), run->glyphs.get(), run->count);
    // Pending drawing has to be finished before the pixels are read directly.
    cairo_surface_flush(surface.get());
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
        return keel::fail("drawing the word failed");

    Mask mask{layout.width, layout.height, {}};
    mask.coverage.reserve(static_cast<size_t>(layout.width * layout.height));
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    int stride = cairo_image_surface_get_stride(surface.get());
    // Cairo may pad its rows, so the stride can exceed the width (160 bytes for 158 pixels, for
    // instance). Copying row by row drops the padding, which Mask::at relies on.
    for (int y = 0; y < layout.height; ++y)
        mask.coverage.insert(mask.coverage.end(), data + y * stride,
                             data + y * stride + layout.width);
    return mask;
}

} // namespace brix::icons
