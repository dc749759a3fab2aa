/*
 * Percent-encodes text for the different parts of a URL, and decodes it again. A table built at
 * compile time holds one byte of set flags for each ASCII character; in_encode_set reads it, and
 * append_percent_encoded uses that answer to copy a code point or write its UTF-8 bytes as
 * escapes. The string functions read their input through next_code_point, except percent_decode,
 * which works on bytes.
 */
#include "keel/url/percent_encoding.h"

#include "percent_encode_detail.h"
#include "utf8.h"

#include <array>
#include <cstdint>

namespace keel::url {
namespace {

// One bit per encode set, for each ASCII code point. The sets nest as the standard builds them:
// C0 control within fragment and within query; query within special-query and within path;
// path within userinfo, within component, within form-urlencoded.
constexpr std::uint8_t bit(EncodeSet set) {
    // The flags share one byte, so the enumerators must have values from 0 to 7.
    return static_cast<std::uint8_t>(1u << static_cast<int>(set));
}

constexpr std::array<std::uint8_t, 128> make_table() {
    std::array<std::uint8_t, 128> t{};
    auto add = [&t](std::u32string_view chars, std::uint8_t bits) {
        for (char32_t c : chars)
            t[c] |= bits;
    };
    // Control characters, 0x7F included, belong to each set, whatever its bit.
    const std::uint8_t all = 0xFF;
    for (char32_t c = 0; c < 0x20; ++c)
        t[c] = all;
    t[0x7F] = all;
    const std::uint8_t from_query = bit(EncodeSet::query) | bit(EncodeSet::special_query) |
                                    bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                                    bit(EncodeSet::component) | bit(EncodeSet::form_urlencoded);
    const std::uint8_t from_path = bit(EncodeSet::path) | bit(EncodeSet::userinfo) |
                                   bit(EncodeSet::component) | bit(EncodeSet::form_urlencoded);
    const std::uint8_t from_userinfo =
        bit(EncodeSet::userinfo) | bit(EncodeSet::component) | bit(EncodeSet::form_urlencoded);
    const std::uint8_t from_component = bit(EncodeSet::component) | bit(EncodeSet::form_urlencoded);
    // Fragment stands outside the nesting: it has the backtick, which query lacks, and lacks the
    // #, which query has.
    add(U" \"<>`", bit(EncodeSet::fragment));
    add(U" \"#<>", from_query);
    // The apostrophe is added here for special-query alone; form-urlencoded gets it further down.
    add(U"'", bit(EncodeSet::special_query));
    add(U"?^`{}", from_path);
    add(U"/:;=@[\\]|", from_userinfo);
    add(U"$%&+,", from_component);
    add(U"!'()~", bit(EncodeSet::form_urlencoded));
    return t;
}

constexpr auto encode_table = make_table();
constexpr char upper_hex[] = "0123456789ABCDEF";

// Writes the high half of the byte first, in upper case: 0xE9 becomes %E9.
void append_percent_byte(std::string& out, unsigned char byte) {
    out.push_back('%');
    out.push_back(upper_hex[byte >> 4]);
    out.push_back(upper_hex[byte & 0x0F]);
}

} // namespace

bool in_encode_set(char32_t c, EncodeSet set) {
    // The range test has to come first, as the table has 128 entries. Code points beyond ASCII are
    // in each set.
    return c >= 0x80 || (encode_table[c] & bit(set)) != 0;
}

namespace detail {

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set, bool space_as_plus) {
    if (space_as_plus && c == U' ') {
        out.push_back('+');
    } else if (!in_encode_set(c, set)) {
        out.push_back(static_cast<char>(c));
    } else {
        // An escape stands for a byte, not a code point: U+00E9 is C3 A9 in UTF-8 and gives
        // %C3%A9.
        std::string bytes;
        append_utf8(bytes, c);
        for (char b : bytes)
            append_percent_byte(out, static_cast<unsigned char>(b));
    }
}

} // namespace detail

// Ill-formed UTF-8 is read as U+FFFD and so comes out as %EF%BF%BD.
std::string utf8_percent_encode(std::string_view input, EncodeSet set, bool space_as_plus) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size();)
        detail::append_percent_encoded(out, detail::next_code_point(input, i), set, space_as_plus);
    return out;
}

// The result is raw bytes and need not be valid UTF-8.
std::string percent_decode(std::string_view input) {
    std::string out;
    out.reserve(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) {
        // A % without two hex digits after it is copied as it stands, so %4 and %zz pass through
        // unchanged.
        if (input[i] == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
            detail::is_ascii_hex_digit(input[i + 2])) {
            out.push_back(static_cast<char>(detail::hex_value(input[i + 1]) * 16 +
                                            detail::hex_value(input[i + 2])));
            // Skips the two digits; the loop itself steps over the %.
            i += 2;
        } else {
            out.push_back(input[i]);
        }
    }
    return out;
}

// Decodes and encodes again, which leaves valid UTF-8 as it was and turns invalid sequences into
// U+FFFD.
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();)
        detail::append_utf8(out, detail::next_code_point(bytes, i));
    return out;
}

} // namespace keel::url
