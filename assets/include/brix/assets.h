// The shell's built-in assets, embedded at build time from the files in assets/.
#pragma once

#include <span>

namespace brix::assets {

// The start page (index.html), Brotli-compressed.
extern const std::span<const unsigned char> index_html_br;

// The default window icon: 32 × 32 RGBA, straight alpha, rows top to bottom (4,096 bytes).
extern const std::span<const unsigned char> window_icon_rgba;

// The tray image: a 158 × 72 RGBA PNG, a black wordmark on transparent.
extern const std::span<const unsigned char> tray_png;

} // namespace brix::assets
