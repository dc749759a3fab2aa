// Draws the tray image: a 158 × 72 PNG, the word "brix" in black on a transparent background,
// anti-aliased through the alpha channel, with exactly the chunks IHDR, sRGB, eXIf, IDAT, IEND.
// Run by hand: tray_gen assets/tray-wordmark.png (the output is committed).
#include "bytes.h"
#include "output.h"
#include "png.h"
#include "wordmark.h"

#include <array>
#include <cstdint>

namespace {

using brix::icons::Chunk;
using brix::icons::put_u16;
using brix::icons::put_u32;

constexpr int kWidth = 158;
constexpr int kHeight = 72;

// A one-value IFD entry of type LONG (4).
void put_long_entry(std::vector<unsigned char>& out, uint16_t tag, uint32_t value) {
    put_u16(out, tag);
    put_u16(out, 4);
    put_u32(out, 1);
    put_u32(out, value);
}

// Exif 2.3 in a big-endian TIFF block (56 bytes): IFD0 holds only the pointer to the Exif IFD,
// which records the pixel width and height (PixelXDimension, PixelYDimension).
std::vector<unsigned char> exif_block() {
    constexpr uint32_t kIfd0 = 8, kExifIfd = kIfd0 + 2 + 12 + 4;
    std::vector<unsigned char> out{'M', 'M', 0, 42};
    put_u32(out, kIfd0);
    put_u16(out, 1);
    put_long_entry(out, 0x8769, kExifIfd); // ExifIFDPointer
    put_u32(out, 0);                       // no further IFD
    put_u16(out, 2);
    put_long_entry(out, 0xa002, kWidth);  // PixelXDimension
    put_long_entry(out, 0xa003, kHeight); // PixelYDimension
    put_u32(out, 0);
    return out;
}

keel::Result<std::vector<unsigned char>> draw_tray_image() {
    auto word = brix::icons::draw_wordmark({.width = kWidth,
                                            .height = kHeight,
                                            .max_ink_width = 150,
                                            .max_ink_height = 64,
                                            .tracking_em = -0.04});
    if (!word)
        return keel::fail(word.error());
    // Black everywhere; the word lives in the alpha channel alone.
    std::vector<unsigned char> rgba;
    rgba.reserve(kWidth * kHeight * 4);
    for (unsigned char alpha : word->coverage)
        rgba.insert(rgba.end(), {0, 0, 0, alpha});
    const std::array<Chunk, 2> ancillary{
        Chunk{"sRGB", {0}}, // rendering intent 0, perceptual
        Chunk{"eXIf", exif_block()},
    };
    return brix::icons::encode_png(kWidth, kHeight, rgba, ancillary);
}

} // namespace

int main(int argc, char** argv) {
    return brix::icons::run_generator(argc, argv, draw_tray_image);
}
