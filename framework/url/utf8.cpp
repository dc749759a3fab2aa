/*
 * Converts between UTF-8 bytes and code points. next_code_point is the single decoding step, which
 * decode_utf8 repeats over a whole text, and append_utf8 is its counterpart for encoding. Invalid
 * input is not reported as an error but yields U+FFFD.
 */
#include "utf8.h"

namespace keel::url::detail {

// The caller must make sure that i is less than the size. At least one byte is consumed, so loops
// over a text come to an end.
char32_t next_code_point(std::string_view bytes, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80)
        return lead;
    int needed = 0;
    char32_t cp = 0;
    // Allowed range of the next byte; some lead bytes narrow it for the second byte only.
    unsigned lower = 0x80;
    unsigned upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        lower = lead == 0xE0 ? 0xA0 : lower; // no overlong forms
        upper = lead == 0xED ? 0x9F : upper; // no surrogates
        needed = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        lower = lead == 0xF0 ? 0x90 : lower;
        upper = lead == 0xF4 ? 0x8F : upper; // nothing above U+10FFFF
        needed = 3;
        cp = lead & 0x07;
    } else {
        // Stray continuation bytes and the leads C0, C1 and F5 to FF consume just themselves.
        return replacement_character;
    }
    for (; needed > 0; --needed) {
        if (i >= bytes.size())
            return replacement_character;
        const auto next = static_cast<unsigned char>(bytes[i]);
        if (next < lower || next > upper)
            return replacement_character; // the offending byte starts the next code point
        // From the third byte on the full continuation range applies again.
        lower = 0x80;
        upper = 0xBF;
        // Each byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
        ++i;
    }
    return cp;
}

std::u32string decode_utf8(std::string_view bytes) {
    std::u32string out;
    // Enough room, as a code point takes at least one byte.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();)
        out.push_back(next_code_point(bytes, i));
    return out;
}

// Expects a valid code point; surrogates are not filtered here. U+20AC takes the three-byte branch
// and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string encode_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text)
        append_utf8(out, c);
    return out;
}

} // namespace keel::url::detail
