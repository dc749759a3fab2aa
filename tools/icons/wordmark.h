// The product word "brix", drawn anti-aliased as a coverage mask for the image generators.
#pragma once

#include <keel/result.h>

#include <vector>

namespace brix::icons {

// One coverage byte a pixel (0 = empty, 255 = fully covered), rows top to bottom.
struct Mask {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> coverage;

    unsigned char at(int x, int y) const { return coverage[static_cast<size_t>(y * width + x)]; }
};

struct WordmarkLayout {
    int width = 0; // canvas size in pixels
    int height = 0;
    double max_ink_width = 0;  // the word's ink is scaled as large as fits this box,
    double max_ink_height = 0; // then centred on the canvas
    double tracking_em = 0;    // extra space between letters, in em (negative: tighter)
};

keel::Result<Mask> draw_wordmark(const WordmarkLayout& layout);

} // namespace brix::icons
