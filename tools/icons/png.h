// A PNG encoder for 8-bit RGBA images that writes exactly the chunks it is given.
#pragma once

#include <keel/result.h>

#include <span>
#include <string>
#include <vector>

namespace brix::icons {

struct Chunk {
    std::string type; // four ASCII letters
    std::vector<unsigned char> data;
};

// Encodes `rgba` (width × height × 4 bytes, straight alpha, rows top to bottom) as colour type
// 6, 8 bits a channel, not interlaced. `ancillary` goes between IHDR and IDAT, in that order.
keel::Result<std::vector<unsigned char>> encode_png(int width, int height,
                                                    std::span<const unsigned char> rgba,
                                                    std::span<const Chunk> ancillary);

} // namespace brix::icons
