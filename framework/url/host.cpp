// https://url.spec.whatwg.org/#host-parsing and #host-serializing
#include "keel/url/host.h"
#include "keel/url/percent_encoding.h"

#include "utf8.h"

#include <optional>
#include <utility>
#include <vector>

namespace keel::url {
namespace {

using detail::is_ascii_digit;
using detail::is_ascii_hex_digit;

// Empty parts are kept, so "a..b" gives "a", "" and "b", and even empty input gives one empty
// part. Callers rely on this when they use back() without a check.
std::vector<std::string_view> split_on_dots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = input.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(input.substr(start));
            return parts;
        }
        parts.push_back(input.substr(start, dot - start));
        start = dot + 1;
    }
}

// Numbers beyond any address are clamped: every caller only asks "too big?".
constexpr std::uint64_t number_ceiling = std::uint64_t{1} << 40;

// https://url.spec.whatwg.org/#ipv4-number-parser (the validation flag is not needed here)
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
    // An empty part is no number, which makes "1..2" fail as an address rather than read as 1.0.2.
    if (input.empty())
        return std::nullopt;
    unsigned radix = 10;
    // A bare "0x" is accepted: once the prefix is gone the digit loop has nothing to read and the
    // value stays 0.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        // A leading zero selects octal, so "010" is 8 and "08" is rejected. A lone "0" is too
        // short for this branch and is read as decimal.
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (char ch : input) {
        const bool ok = radix == 16   ? is_ascii_hex_digit(static_cast<unsigned char>(ch))
                        : radix == 10 ? is_ascii_digit(static_cast<unsigned char>(ch))
                                      : ch >= '0' && ch <= '7';
        if (!ok)
            return std::nullopt;
        value = value * radix +
                static_cast<unsigned>(detail::hex_value(static_cast<unsigned char>(ch)));
        // Clamping after each digit keeps the next multiplication by at most 16 far inside 64
        // bits, however long the input is. The ceiling of 2^40 still exceeds the largest limit
        // that parse_ipv4 compares with, 2^32.
        if (value > number_ceiling)
            value = number_ceiling;
    }
    return value;
}

// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
    auto parts = split_on_dots(input);
    // One trailing dot is ignored, as parse_ipv4 does too; the two must agree on which part is
    // last. Input that is nothing but an empty part does not count as a number.
    if (parts.back().empty()) {
        if (parts.size() == 1)
            return false;
        parts.pop_back();
    }
    const auto last = parts.back();
    // Digits alone are enough, even where the number parser would refuse them. "a.09" is therefore
    // sent to parse_ipv4, which fails, instead of passing as a domain name.
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    return parse_ipv4_number(last).has_value();
}

// https://url.spec.whatwg.org/#concept-ipv4-parser
Result<std::uint32_t> parse_ipv4(std::string_view input) {
    auto parts = split_on_dots(input);
    if (parts.back().empty() && parts.size() > 1)
        parts.pop_back();
    if (parts.size() > 4)
        return fail("IPv4 address with more than four parts");
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto n = parse_ipv4_number(part);
        if (!n)
            return fail("IPv4 address with a non-numeric part");
        numbers.push_back(*n);
    }
    // Each part before the last stands for exactly one byte.
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        if (numbers[i] > 255)
            return fail("IPv4 address part out of range");
    const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - numbers.size()));
    if (numbers.back() >= limit)
        return fail("IPv4 address part out of range");
    std::uint64_t ipv4 = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
        ipv4 += numbers[i] << (8 * (3 - i));
    return static_cast<std::uint32_t>(ipv4);
}

// https://url.spec.whatwg.org/#concept-opaque-host-parser
Result<Host> parse_opaque_host(std::string_view input) {
    // The check covers the raw code points before any encoding, so a forbidden character fails the
    // host and is not hidden by an escape. "%" is not forbidden here, unlike in a domain.
    for (std::size_t i = 0; i < input.size();)
        if (is_forbidden_host_code_point(detail::next_code_point(input, i)))
            return fail("forbidden code point in host");
    Host host;
    host.name = utf8_percent_encode(input, EncodeSet::c0_control);
    host.kind = host.name.empty() ? HostKind::empty : HostKind::opaque;
    return host;
}

// https://url.spec.whatwg.org/#find-the-ipv6-address-compressed-piece-index
std::optional<std::size_t> compressed_piece_index(const std::array<std::uint16_t, 8>& address) {
    std::optional<std::size_t> longest_index;
    // Starting at 1 means that a single zero piece is not worth compressing. The strict
    // comparisons below also make the first of two equally long runs win.
    std::size_t longest_size = 1;
    std::optional<std::size_t> found_index;
    std::size_t found_size = 0;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (address[i] != 0) {
            if (found_size > longest_size) {
                longest_index = found_index;
                longest_size = found_size;
            }
            found_index.reset();
            found_size = 0;
        } else {
            if (!found_index)
                found_index = i;
            ++found_size;
        }
    }
    // A run that reaches the last piece has not been compared inside the loop, so it is compared
    // here.
    return found_size > longest_size ? found_index : longest_index;
}

} // namespace

bool is_forbidden_host_code_point(char32_t c) {
    switch (c) {
    case 0x00:
    case 0x09:
    case 0x0A:
    case 0x0D:
    case U' ':
    case U'#':
    case U'/':
    case U':':
    case U'<':
    case U'>':
    case U'?':
    case U'@':
    case U'[':
    case U'\\':
    case U']':
    case U'^':
    case U'|':
        return true;
    default:
        return false;
    }
}

bool is_forbidden_domain_code_point(char32_t c) {
    // parse_host has undone percent-encoding before a domain is tested with this, so a "%" still
    // present is a literal one and is refused.
    return is_forbidden_host_code_point(c) || c <= 0x1F || c == U'%' || c == 0x7F;
}

// https://url.spec.whatwg.org/#concept-ipv6-parser
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
    const std::u32string input = detail::decode_utf8(text);
    // The value lies outside the Unicode range, so no decoded character can equal it.
    constexpr char32_t eof = 0xFFFFFFFF;
    std::array<std::uint16_t, 8> address{};
    std::size_t piece_index = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    auto c = [&] { return pointer < input.size() ? input[pointer] : eof; };

    if (c() == U':') {
        if (pointer + 1 >= input.size() || input[pointer + 1] != U':')
            return fail("IPv6 address begins with improper compression");
        pointer += 2;
        // The piece skipped here stays zero and belongs to the compressed run; compress holds the
        // index just after it, where the pieces that may have to move begin.
        compress = ++piece_index;
    }
    while (c() != eof) {
        if (piece_index == 8)
            return fail("IPv6 address with too many pieces");
        if (c() == U':') {
            if (compress)
                return fail("IPv6 address compressed twice");
            ++pointer;
            compress = ++piece_index;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // At most four digits are taken. A fifth is left in place and fails below as an invalid
        // code point.
        while (length < 4 && is_ascii_hex_digit(c())) {
            value = value * 0x10 + static_cast<unsigned>(detail::hex_value(c()));
            ++pointer;
            ++length;
        }
        if (c() == U'.') {
            if (length == 0)
                return fail("IPv4 part of an IPv6 address is empty");
            // A dot shows that the digits just read as hexadecimal were the first decimal number,
            // so the pointer goes back to read them again.
            pointer -= length;
            // The dotted part needs two pieces, so index 6 is the last at which it can start.
            if (piece_index > 6)
                return fail("IPv6 address with too many pieces before its IPv4 part");
            int numbers_seen = 0;
            while (c() != eof) {
                std::optional<unsigned> ipv4_piece;
                if (numbers_seen > 0) {
                    if (c() == U'.' && numbers_seen < 4)
                        ++pointer;
                    else
                        return fail("invalid IPv4 part of an IPv6 address");
                }
                if (!detail::is_ascii_digit(c()))
                    return fail("invalid IPv4 part of an IPv6 address");
                while (detail::is_ascii_digit(c())) {
                    const unsigned number = c() - U'0';
                    // The optional tells "no digit yet" from a first digit of 0. That accepts "0"
                    // but refuses "01", which would otherwise be open to an octal reading.
                    if (!ipv4_piece)
                        ipv4_piece = number;
                    else if (*ipv4_piece == 0)
                        return fail("IPv4 part of an IPv6 address with a leading zero");
                    else
                        ipv4_piece = *ipv4_piece * 10 + number;
                    if (*ipv4_piece > 255)
                        return fail("IPv4 part of an IPv6 address out of range");
                    ++pointer;
                }
                // Two decimal numbers share one piece: 192 and then 168 give 192 * 256 + 168, or
                // 0xC0A8. The index therefore advances only after the second and fourth number.
                address[piece_index] =
                    static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
                ++numbers_seen;
                if (numbers_seen == 2 || numbers_seen == 4)
                    ++piece_index;
            }
            if (numbers_seen != 4)
                return fail("IPv4 part of an IPv6 address with too few parts");
            break;
        }
        if (c() == U':') {
            ++pointer;
            if (c() == eof)
                return fail("IPv6 address ends in a single colon");
        } else if (c() != eof) {
            return fail("invalid code point in IPv6 address");
        }
        address[piece_index] = static_cast<std::uint16_t>(value);
        ++piece_index;
    }
    if (compress) {
        // The pieces read after "::" move to the end and zeros take their place. For "1::2" the
        // array starts 1, 0, 2 with compress at 2 and piece_index at 3, so one swap puts the 2
        // into the last piece.
        std::size_t swaps = piece_index - *compress;
        piece_index = 7;
        while (piece_index != 0 && swaps > 0) {
            std::swap(address[piece_index], address[*compress + swaps - 1]);
            --piece_index;
            --swaps;
        }
    } else if (piece_index != 8) {
        return fail("IPv6 address with too few pieces");
    }
    return address;
}

std::string serialize_ipv4(std::uint32_t address) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((address >> shift) & 0xFF);
        if (shift != 0)
            out.push_back('.');
    }
    return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    const auto compress = compressed_piece_index(address);
    bool ignore0 = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignore0 && address[i] == 0)
            continue;
        ignore0 = false;
        // The piece before has already written its own colon, so one more completes the "::"; at
        // index 0 there is none and both are written. Without a run to compress, the empty
        // optional equals no index.
        if (compress == i) {
            out += i == 0 ? "::" : ":";
            ignore0 = true;
            continue;
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Leading zeros are dropped, but the lowest digit is written regardless, so a zero
            // piece outside the run appears as "0".
            if (digit != 0 || started || shift == 0) {
                out.push_back(hex[digit]);
                started = true;
            }
        }
        if (i != 7)
            out.push_back(':');
    }
    return out;
}

Result<Host> parse_host(std::string_view input, bool is_opaque) {
    if (!input.empty() && input.front() == '[') {
        if (input.back() != ']' || input.size() < 2)
            return fail("IPv6 address without closing bracket");
        auto address = parse_ipv6(input.substr(1, input.size() - 2));
        if (!address)
            return fail(std::move(address).error());
        Host host;
        host.kind = HostKind::ipv6;
        host.ipv6 = *address;
        return host;
    }
    // This comes before the empty check because an opaque host may be empty, while a domain may
    // not.
    if (is_opaque)
        return parse_opaque_host(input);
    if (input.empty())
        return fail("empty host");
    // Decoding comes before the ASCII conversion, so "%41.com" and "a.com" end up as the same
    // host.
    const std::string domain = utf8_lossy(percent_decode(input));
    auto ascii = domain_to_ascii(domain, false);
    if (!ascii)
        return fail(std::move(ascii).error());
    Host host;
    if (ends_in_a_number(*ascii)) {
        auto ipv4 = parse_ipv4(*ascii);
        if (!ipv4)
            return fail(std::move(ipv4).error());
        host.kind = HostKind::ipv4;
        host.ipv4 = *ipv4;
        return host;
    }
    host.kind = HostKind::domain;
    host.name = std::move(*ascii);
    return host;
}

std::string serialize_host(const Host& host) {
    switch (host.kind) {
    case HostKind::ipv4:
        return serialize_ipv4(host.ipv4);
    case HostKind::ipv6:
        return "[" + serialize_ipv6(host.ipv6) + "]";
    case HostKind::domain:
    case HostKind::opaque:
        return host.name;
    case HostKind::empty:
        break;
    }
    return {};
}

} // namespace keel::url
