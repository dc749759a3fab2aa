// Draws the default window icon: 32 × 32 RGBA with straight alpha, rows top to bottom (4,096
// bytes), the word "brix" in mint green on an opaque dark rounded square.
// Run by hand: icon_gen assets/window-icon-32.rgba (the output is committed).
#include "output.h"
#include "wordmark.h"

#include <algorithm>
#include <cmath>

namespace {

using brix::icons::Mask;

constexpr int kSize = 32;
constexpr unsigned char kSquare[3] = {0x10, 0x14, 0x1a};
constexpr unsigned char kLetters[3] = {0x8d, 0xf4, 0xd2};

// Elliptical corners, 7 px across and 5.5 px down: four pixels of each corner fall wholly
// outside the square (a circle gives three or five) and their neighbours partly.
constexpr double kRadiusX = 7;
constexpr double kRadiusY = 5.5;
constexpr int kSamples = 16; // per pixel and axis

// Coverage of pixel (x, y) by the rounded square, by supersampling the corner it is nearest.
unsigned char square_alpha(int x, int y) {
    int cx = std::min(x, kSize - 1 - x), cy = std::min(y, kSize - 1 - y);
    int inside = 0;
    for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
            double px = cx + (sx + 0.5) / kSamples, py = cy + (sy + 0.5) / kSamples;
            double ex = (px - kRadiusX) / kRadiusX, ey = (py - kRadiusY) / kRadiusY;
            inside += px >= kRadiusX || py >= kRadiusY || ex * ex + ey * ey <= 1;
        }
    return static_cast<unsigned char>(std::lround(255.0 * inside / (kSamples * kSamples)));
}

keel::Result<std::vector<unsigned char>> draw_icon() {
    auto letters = brix::icons::draw_wordmark({.width = kSize,
                                               .height = kSize,
                                               .max_ink_width = 26,
                                               .max_ink_height = 20,
                                               .tracking_em = -0.02});
    if (!letters)
        return keel::fail(letters.error());
    std::vector<unsigned char> rgba;
    rgba.reserve(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            double t = letters->at(x, y) / 255.0;
            for (int c = 0; c < 3; ++c)
                rgba.push_back(static_cast<unsigned char>(
                    std::lround(kSquare[c] + (kLetters[c] - kSquare[c]) * t)));
            rgba.push_back(square_alpha(x, y));
        }
    return rgba;
}

} // namespace

int main(int argc, char** argv) {
    return brix::icons::run_generator(argc, argv, draw_icon);
}
