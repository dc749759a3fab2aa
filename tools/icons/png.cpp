/*
 * Encodes RGBA pixels as a PNG held in memory. The rows are first filtered, which turns smooth
 * areas into small values that compress better, then deflated by zlib into a single IDAT chunk,
 * and finally framed with the signature and the other chunks. Filtering predicts from the original
 * pixels, not from filtered ones, so the input stays unchanged throughout.
 */
#include "png.h"

#include "bytes.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace brix::icons {
namespace {

constexpr int kChannels = 4;

// Appends length, type, data and CRC. The length counts the data alone, so an empty IEND has
// length 0 yet takes 12 bytes.
void put_chunk(std::vector<unsigned char>& out, const Chunk& chunk) {
    put_u32(out, static_cast<uint32_t>(chunk.data.size()));
    size_t start = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    // The CRC covers the type and the data, not the length.
    put_u32(out, static_cast<uint32_t>(
                     crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Picks whichever neighbour (a left, b above, c above left) is nearest to a + b - c. For a = 10, b
// = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and c wins. Ties must resolve in
// the order a, b, c, because a decoder repeats the same choice.
int paeth(int a, int b, int c) {
    int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// One scanline filtered with `type` (PNG filter types 0 to 4); `prev` is the row above
// (zeros for the first row).
std::vector<unsigned char> filter_row(int type, std::span<const unsigned char> row,
                                      std::span<const unsigned char> prev) {
    // The type byte leads the row, so the output is one byte longer than the input.
    std::vector<unsigned char> out{static_cast<unsigned char>(type)};
    for (size_t i = 0; i < row.size(); ++i) {
        // Neighbours are the same channel one pixel away, hence four bytes back; the first pixel
        // has none to its left and uses 0.
        int a = i >= kChannels ? row[i - kChannels] : 0, b = prev[i];
        int c = i >= kChannels ? prev[i - kChannels] : 0;
        int predictor = type == 1   ? a
                        : type == 2 ? b
                        : type == 3 ? (a + b) / 2
                        : type == 4 ? paeth(a, b, c)
                                    : 0;
        // The difference wraps modulo 256: 3 - 250 is stored as 9, and a decoder gets 3 back from
        // 250 + 9 = 259.
        out.push_back(static_cast<unsigned char>(row[i] - predictor));
    }
    return out;
}

// Per row, the filter whose output has the smallest sum of absolute signed bytes: the usual
// heuristic for truecolour images.
std::vector<unsigned char> filter_image(int width, int height,
                                        std::span<const unsigned char> rgba) {
    size_t row_bytes = static_cast<size_t>(width) * kChannels;
    std::vector<unsigned char> zeros(row_bytes, 0), out;
    for (int y = 0; y < height; ++y) {
        auto row = rgba.subspan(y * row_bytes, row_bytes);
        auto prev = y == 0 ? std::span<const unsigned char>(zeros)
                           : rgba.subspan((y - 1) * row_bytes, row_bytes);
        std::vector<unsigned char> best;
        long best_cost = std::numeric_limits<long>::max();
        for (int type = 0; type <= 4; ++type) {
            auto candidate = filter_row(type, row, prev);
            long cost = 0;
            // Starts at 1 to leave out the type byte. Reading bytes as signed makes 255 cost 1, as
            // it stands for a difference of -1.
            for (size_t i = 1; i < candidate.size(); ++i)
                cost += std::abs(static_cast<signed char>(candidate[i]));
            // The strict comparison keeps the lowest filter type on a tie.
            if (cost < best_cost) {
                best_cost = cost;
                best = std::move(candidate);
            }
        }
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

} // namespace

keel::Result<std::vector<unsigned char>> encode_png(int width, int height,
                                                    std::span<const unsigned char> rgba,
                                                    std::span<const Chunk> ancillary) {
    // The signs are tested first, since a negative size cast to size_t would become a huge number.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * kChannels)
        return keel::fail("pixel data does not match the image size");

    auto raw = filter_image(width, height, rgba);
    // Holds the worst-case size going into compress2 and the actual size coming out, so the buffer
    // is cut down afterwards.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        return keel::fail("compressing the image data failed");
    packed.resize(packed_size);

    Chunk header{"IHDR", {}};
    put_u32(header.data, static_cast<uint32_t>(width));
    put_u32(header.data, static_cast<uint32_t>(height));
    // Bit depth 8, colour type 6 (RGBA), compression 0, filter method 0, no interlace.
    header.data.insert(header.data.end(), {8, 6, 0, 0, 0});

    // The non-text bytes and both line-ending styles in the PNG signature reveal transfers that
    // altered the file.
    std::vector<unsigned char> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    put_chunk(out, header);
    for (const Chunk& chunk : ancillary)
        put_chunk(out, chunk);
    put_chunk(out, Chunk{"IDAT", std::move(packed)});
    put_chunk(out, Chunk{"IEND", {}});
    return out;
}

} // namespace brix::icons
