#include "file_export/export_request.h"

#include <cstdint>
#include <optional>

namespace brix {

namespace {

// Reads one code point of well-formed UTF-8 at `i` and moves `i` past it; nothing for an
// ill-formed sequence (overlong forms, surrogates and values past U+10FFFF included).
std::optional<char32_t> next_code_point(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    std::uint8_t low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return std::nullopt;
    }
    if (s.size() - i < length)
        return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t b = byte(i + k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return std::nullopt;
        cp = cp << 6 | (b & 0x3F);
    }
    i += length;
    return cp;
}

// Control characters and the path and drive separators of the platforms a file may land on.
bool forbidden(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'/' || c == U':' || c == U'\\';
}

} // namespace

bool valid_export_name(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > MAX_EXPORT_NAME_LEN)
        return false;
    // Page arguments arrive as JSON strings and so are UTF-8; anything else is no file name.
    for (std::size_t i = 0; i < name.size();) {
        const auto c = next_code_point(name, i);
        if (!c || forbidden(*c))
            return false;
    }
    return true;
}

} // namespace brix
