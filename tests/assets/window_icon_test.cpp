/*
 * Checks the embedded window icon from its raw RGBA bytes, without an image decoder. All the pixel
 * tests read through one helper that has no bounds check, so each first asserts the array size.
 * Together they cover the transparent corners, the opaque rest of the square, the blend between
 * two colours and the position of the word.
 */
#include <brix/assets.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>

namespace {

constexpr int kSize = 32;
// Background and letter colours as red, green, blue; the blend and centring tests both derive
// their limits from these.
constexpr std::array<int, 3> kSquare{0x10, 0x14, 0x1a};
constexpr std::array<int, 3> kLetters{0x8d, 0xf4, 0xd2};
constexpr int kRegion = 8; // the rounding stays within 8 × 8 pixels of each corner

struct Pixel {
    int r, g, b, a;
};

// Rows are stored top down with four bytes per pixel: (31, 31) starts at (31 * 32 + 31) * 4 =
// 4092, the last pixel of 4096 bytes.
Pixel pixel(int x, int y) {
    const unsigned char* p = brix::assets::window_icon_rgba.data() + (y * kSize + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(WindowIcon, Is32By32Rgba) {
    EXPECT_EQ(brix::assets::window_icon_rgba.size(), 4096u);
}

// Each corner, seen through a mirror that maps it onto the top-left one.
struct Corner {
    const char* name;
    bool flip_x, flip_y;
};
constexpr Corner kCorners[] = {
    {"top left", false, false},
    {"top right", true, false},
    {"bottom left", false, true},
    {"bottom right", true, true},
};

TEST(WindowIcon, CornersAreRoundedByTransparency) {
    ASSERT_EQ(brix::assets::window_icon_rgba.size(), 4096u);
    for (const Corner& corner : kCorners) {
        SCOPED_TRACE(corner.name);
        // Takes coordinates counted inward from the corner; for the top right one, (0, 0) reads
        // pixel (31, 0).
        auto at = [&](int cx, int cy) {
            return pixel(corner.flip_x ? kSize - 1 - cx : cx, corner.flip_y ? kSize - 1 - cy : cy);
        };
        EXPECT_EQ(at(0, 0).a, 0) << "the corner pixel itself";
        std::set<std::pair<int, int>> clear;
        for (int cy = 0; cy < kRegion; ++cy)
            for (int cx = 0; cx < kRegion; ++cx)
                if (at(cx, cy).a == 0)
                    clear.insert({cx, cy});
        // Expects the same number of clear pixels in each corner.
        EXPECT_EQ(clear.size(), 4u);
        // Every pixel next to a transparent one is transparent itself or partly covered.
        for (auto [cx, cy] : clear)
            for (auto [nx, ny] : {std::pair{cx + 1, cy}, {cx, cy + 1}})
                if (!clear.count({nx, ny})) {
                    int a = at(nx, ny).a;
                    EXPECT_GT(a, 0) << nx << "," << ny;
                    EXPECT_LT(a, 255) << nx << "," << ny;
                }
    }
}

TEST(WindowIcon, SquareIsOpaqueAwayFromTheCorners) {
    ASSERT_EQ(brix::assets::window_icon_rgba.size(), 4096u);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Both distances must be small: (16, 0) lies on the top edge but is 15 from the nearer
            // side, so it must be opaque.
            bool near_corner =
                std::min(x, kSize - 1 - x) < kRegion && std::min(y, kSize - 1 - y) < kRegion;
            if (!near_corner) {
                EXPECT_EQ(pixel(x, y).a, 255) << x << "," << y;
            }
        }
}

// Anti-aliased letters on the square: every colour lies between the square's and the letters'.
TEST(WindowIcon, ColoursBlendSquareIntoMintLetters) {
    ASSERT_EQ(brix::assets::window_icon_rgba.size(), 4096u);
    std::map<std::array<int, 3>, int> counts;
    Pixel brightest{0, 0, 0, 0};
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            Pixel p = pixel(x, y);
            // A fully transparent pixel shows no colour, so its stored one is left out.
            if (p.a == 0)
                continue;
            counts[{p.r, p.g, p.b}]++;
            // Green gives the blend position, since it has the widest range of the three: 224
            // steps against 125 for red and 184 for blue. A green of 132 gives t = 0.5, so red
            // should be near 78.5 and blue near 118.
            double t = double(p.g - kSquare[1]) / (kLetters[1] - kSquare[1]);
            EXPECT_GE(t, 0) << x << "," << y;
            EXPECT_LE(t, 1) << x << "," << y;
            // The tolerance leaves room for rounding to whole channel values.
            EXPECT_NEAR(p.r, kSquare[0] + t * (kLetters[0] - kSquare[0]), 1.5) << x << "," << y;
            EXPECT_NEAR(p.b, kSquare[2] + t * (kLetters[2] - kSquare[2]), 1.5) << x << "," << y;
            if (p.g > brightest.g)
                brightest = p;
        }
    auto most_common = std::max_element(counts.begin(), counts.end(),
                                        [](auto& l, auto& r) { return l.second < r.second; });
    EXPECT_EQ(most_common->first, kSquare);
    // At least one pixel must reach the full letter colour, not just a blend towards it.
    EXPECT_EQ((std::array{brightest.r, brightest.g, brightest.b}), kLetters);
}

TEST(WindowIcon, WordIsCentred) {
    ASSERT_EQ(brix::assets::window_icon_rgba.size(), 4096u);
    // Start values are inverted, so if no pixel passes the threshold, right stays below left and
    // the assertion below fails.
    int left = kSize, right = -1, top = kSize, bottom = -1;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (pixel(x, y).g > (kSquare[1] + kLetters[1]) / 2) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, left) << "no letters drawn";
    EXPECT_GE(right - left + 1, 20) << "the word spans most of the width";
    // Compares the empty margins on both sides: left = 5 and right = 25 give 5 and 6, which
    // passes. One pixel of difference is unavoidable when the word's width is odd, as the icon's
    // is even.
    EXPECT_LE(std::abs(left - (kSize - 1 - right)), 1);
    EXPECT_LE(std::abs(top - (kSize - 1 - bottom)), 1);
}

} // namespace
