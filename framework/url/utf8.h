// UTF-8 in and out, the way the URL Standard reads and writes text: decoding replaces each
// maximal invalid subsequence with U+FFFD (https://encoding.spec.whatwg.org/#utf-8-decoder).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keel::url::detail {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes the code point that starts at bytes[i] and moves i past it. An invalid sequence gives
// U+FFFD and consumes only the bytes that belong to it, as the Encoding Standard's decoder does.
char32_t next_code_point(std::string_view bytes, std::size_t& i);

std::u32string decode_utf8(std::string_view bytes);
void append_utf8(std::string& out, char32_t c);
std::string encode_utf8(std::u32string_view text);

constexpr bool is_ascii_alpha(char32_t c) {
    return (c | 0x20) >= U'a' && (c | 0x20) <= U'z';
}
constexpr bool is_ascii_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
constexpr bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || ((c | 0x20) >= U'a' && (c | 0x20) <= U'f');
}
constexpr bool is_ascii_alphanumeric(char32_t c) {
    return is_ascii_alpha(c) || is_ascii_digit(c);
}
constexpr char32_t ascii_lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + 0x20 : c;
}
constexpr int hex_value(char32_t c) {
    return is_ascii_digit(c) ? static_cast<int>(c - U'0')
                             : static_cast<int>((c | 0x20) - U'a' + 10);
}

} // namespace keel::url::detail
