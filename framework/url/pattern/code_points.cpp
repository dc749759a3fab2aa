/*
 * Reads UTF-8 text one code point at a time and classifies code points for names, using ICU's
 * identifier properties.
 */
#include "keel/url/pattern/code_points.h"

#include <unicode/uchar.h>

namespace keel::url::pattern {

CodePointAt code_point_at(std::string_view text, std::size_t index) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // index must be below text.size(), since string_view does not check the subscript.
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // The shift leaves the payload bits of the lead byte: for length 3 the mask is 0x7F >> 3 =
    // 0x0F, so 0xE2 gives 2.
    char32_t value = lead & (0x7F >> length);
    if (index + length > text.size()) {
        return {U'\uFFFD', 1}; // not reached for scalar-value text
    }
    for (std::size_t i = 1; i < length; ++i) {
        value = (value << 6) | (byte(index + i) & 0x3F);
    }
    return {value, length};
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool is_valid_name_code_point(char32_t cp, bool first) {
    if (cp == U'$' || cp == U'_') {
        return true;
    }
    const auto c = static_cast<UChar32>(cp);
    if (first) {
        return u_hasBinaryProperty(c, UCHAR_ID_START);
    }
    // The zero-width non-joiner and joiner are allowed after the first position.
    return cp == 0x200C || cp == 0x200D || u_hasBinaryProperty(c, UCHAR_ID_CONTINUE);
}

} // namespace keel::url::pattern
