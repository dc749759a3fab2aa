/*
 * Reads UUIDs in four spellings and writes them in one. parse_uuid picks the form by length and
 * prefix and strips the wrapping, parse_hyphenated checks and removes the hyphens, and parse_hex
 * turns the 32 digits left into 16 bytes. format writes lower-case digits with hyphens.
 */
#include "keel/url/uuid.h"

#include "utf8.h"

namespace keel::url {
namespace {

// Only text is folded, so prefix must be given in lower case.
bool starts_with_ascii_icase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (detail::ascii_lower(static_cast<unsigned char>(text[i])) !=
            static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

// Reads exactly 32 characters without checking the length, which both callers ensure.
Result<Uuid> parse_hex(std::string_view digits) {
    Uuid out{};
    for (std::size_t i = 0; i < 32; ++i) {
        const auto ch = static_cast<unsigned char>(digits[i]);
        if (!detail::is_ascii_hex_digit(ch))
            return fail("UUID with a character that is not a hex digit");
        // Two digits fill a byte, high half first: 4 then f gives 0x4F.
        out[i / 2] = static_cast<std::uint8_t>(out[i / 2] << 4 | detail::hex_value(ch));
    }
    return out;
}

// 8-4-4-4-12 with hyphens at fixed places.
Result<Uuid> parse_hyphenated(std::string_view text) {
    if (text.size() != 36)
        return fail("UUID of the wrong length");
    std::string digits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        // Catches both a missing hyphen and one in the wrong place.
        if (hyphen_place != (text[i] == '-'))
            return fail("UUID with misplaced hyphens");
        if (!hyphen_place)
            digits.push_back(text[i]);
    }
    return parse_hex(digits);
}

} // namespace

Result<Uuid> parse_uuid(std::string_view text) {
    // The bare form has no hyphens, so its length alone identifies it.
    if (text.size() == 32)
        return parse_hex(text);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        return parse_hyphenated(text.substr(1, 36));
    constexpr std::string_view urn = "urn:uuid:";
    if (starts_with_ascii_icase(text, urn))
        return parse_hyphenated(text.substr(urn.size()));
    return parse_hyphenated(text);
}

std::string format(const Uuid& uuid) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        // Byte positions, two digits each: the first hyphen follows 4 bytes, or 8 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[uuid[i] >> 4]);
        out.push_back(hex[uuid[i] & 0x0F]);
    }
    return out;
}

} // namespace keel::url
