// Big-endian integers appended to a byte buffer, as PNG and the TIFF block in eXIf store them.
#pragma once

#include <cstdint>
#include <vector>

namespace brix::icons {

inline void put_u16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

inline void put_u32(std::vector<unsigned char>& out, uint32_t v) {
    put_u16(out, static_cast<uint16_t>(v >> 16));
    put_u16(out, static_cast<uint16_t>(v));
}

} // namespace brix::icons
