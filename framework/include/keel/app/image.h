#pragma once

#include "keel/result.h"

#include <cstdint>
#include <span>
#include <vector>

namespace keel {

// 8-bit RGBA, straight alpha, rows top to bottom.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Decodes PNG data into RGBA (provided by the platform backend).
Result<Image> image_from_png(std::span<const std::uint8_t> png);

} // namespace keel
