/*
 * Keeps code point sets as sorted, disjoint, non-adjacent ranges and writes them as byte-level
 * regex text. Union goes through add, which restores that form after each insertion; complement
 * and intersection walk the ranges in order and rely on it, and subtraction is built from those
 * two. Spelling removes surrogates, cuts ranges where the UTF-8 length changes, splits the pieces
 * into products of byte ranges, and joins the results as alternatives.
 */
#include "code_point_set.h"

#include <algorithm>
#include <array>

namespace keel::url::pattern {
namespace {

using Range = std::pair<char32_t, char32_t>;

// One UTF-8 byte sequence pattern: for each byte position, the allowed byte range.
using ByteSequence = std::vector<std::pair<unsigned char, unsigned char>>;

std::size_t utf8_length(char32_t cp) {
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

std::array<unsigned char, 4> utf8_bytes(char32_t cp) {
    const std::size_t n = utf8_length(cp);
    std::array<unsigned char, 4> out{};
    if (n == 1) {
        out[0] = static_cast<unsigned char>(cp);
        return out;
    }
    static constexpr std::array<unsigned char, 5> lead_marks{0, 0, 0xC0, 0xE0, 0xF0};
    // Fills continuation bytes from the last one backwards, six bits at a time, so that cp ends up
    // holding just the lead byte's payload. U+20AC gives AC, then 82, and the remaining 2 joins E0
    // to form E2.
    for (std::size_t i = n - 1; i > 0; --i) {
        out[i] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
        cp >>= 6;
    }
    out[0] = static_cast<unsigned char>(lead_marks[n] | cp);
    return out;
}

// Splits [low, high] (one encoded length, no surrogates) until every piece is a product of byte
// ranges, the way UTF-8 range compilers do: a piece is a product once its bounds differ only in
// bytes whose lower positions span the full continuation range.
void split_into_sequences(char32_t low, char32_t high, std::vector<ByteSequence>& out) {
    const std::size_t n = utf8_length(low);
    for (std::size_t i = 1; i < n; ++i) {
        const char32_t mask = (char32_t{1} << (6 * i)) - 1;
        if ((low & ~mask) != (high & ~mask)) {
            // A low end inside a block is cut off at the block's end: U+00E9 to U+017F becomes
            // U+00E9 to U+00FF and U+0100 to U+017F. Pairing the uncut bounds byte by byte would
            // give [C3-C5][A9-BF], which misses U+0100 (C4 80).
            if ((low & mask) != 0) {
                split_into_sequences(low, low | mask, out);
                split_into_sequences((low | mask) + 1, high, out);
                return;
            }
            // The same for a high end that stops short of its block's end: U+0100 to U+0150
            // becomes U+0100 to U+013F and U+0140 to U+0150.
            if ((high & mask) != mask) {
                split_into_sequences(low, (high & ~mask) - 1, out);
                split_into_sequences(high & ~mask, high, out);
                return;
            }
        }
    }
    const auto a = utf8_bytes(low);
    const auto b = utf8_bytes(high);
    ByteSequence sequence;
    for (std::size_t i = 0; i < n; ++i) {
        sequence.emplace_back(a[i], b[i]);
    }
    out.push_back(std::move(sequence));
}

std::string byte_range(unsigned char low, unsigned char high) {
    if (low == high) {
        return regex_byte(low);
    }
    return "[" + regex_byte(low) + "-" + regex_byte(high) + "]";
}

} // namespace

// Escaping everything but ASCII letters and digits lets the result stand inside brackets as well
// as outside: "-" becomes \x2D and "]" becomes \x5D.
std::string regex_byte(unsigned char byte) {
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z')) {
        return std::string(1, static_cast<char>(byte));
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    return std::string{'\\', 'x', hex[byte >> 4], hex[byte & 0xF]};
}

CodePointSet CodePointSet::range(char32_t low, char32_t high) {
    CodePointSet set;
    set.add(low, high);
    return set;
}

void CodePointSet::add(char32_t low, char32_t high) {
    if (low > high) {
        return;
    }
    std::vector<Range> merged;
    merged.reserve(ranges_.size() + 1);
    bool placed = false;
    for (const Range& r : ranges_) {
        // The + 1 here and below makes touching ranges merge: with a-c stored, adding d fails both
        // tests and widens the pending range to a-d. The pending range is stored once, before the
        // first range that lies clearly above it.
        if (r.second + 1 < low) {
            merged.push_back(r);
        } else if (high + 1 < r.first) {
            if (!placed) {
                merged.emplace_back(low, high);
                placed = true;
            }
            merged.push_back(r);
        } else {
            low = std::min(low, r.first);
            high = std::max(high, r.second);
        }
    }
    if (!placed) {
        merged.emplace_back(low, high);
    }
    ranges_ = std::move(merged);
}

void CodePointSet::add(const CodePointSet& other) {
    for (const Range& r : other.ranges_) {
        add(r.first, r.second);
    }
}

CodePointSet CodePointSet::complemented() const {
    CodePointSet out;
    char32_t next = 0;
    for (const Range& r : ranges_) {
        if (r.first > next) {
            out.ranges_.emplace_back(next, r.first - 1);
        }
        next = r.second + 1;
    }
    // A last range ending at max_code_point leaves next at 0x110000, so no tail is added. An empty
    // set leaves next at 0 and yields the full range.
    if (next <= max_code_point) {
        out.ranges_.emplace_back(next, max_code_point);
    }
    return out;
}

CodePointSet CodePointSet::intersected(const CodePointSet& other) const {
    CodePointSet out;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < ranges_.size() && j < other.ranges_.size()) {
        const char32_t low = std::max(ranges_[i].first, other.ranges_[j].first);
        const char32_t high = std::min(ranges_[i].second, other.ranges_[j].second);
        if (low <= high) {
            out.ranges_.emplace_back(low, high);
        }
        // Moves past the range that ends first, since later ranges of the other set start beyond
        // it. The longer one stays, as it may overlap the next range too.
        if (ranges_[i].second < other.ranges_[j].second) {
            ++i;
        } else {
            ++j;
        }
    }
    return out;
}

CodePointSet CodePointSet::subtracted(const CodePointSet& other) const {
    return intersected(other.complemented());
}

bool CodePointSet::contains(char32_t cp) const {
    return std::any_of(ranges_.begin(), ranges_.end(),
                       [cp](const Range& r) { return r.first <= cp && cp <= r.second; });
}

CodePointSet CodePointSet::case_closed() const {
    CodePointSet out = *this;
    for (char32_t lower = U'a'; lower <= U'z'; ++lower) {
        const char32_t upper = lower - 0x20;
        if (contains(lower) || contains(upper)) {
            out.add(lower, lower);
            out.add(upper, upper);
        }
    }
    static constexpr std::array<std::pair<char32_t, char32_t>, 2> specials{
        {{U's', 0x017F}, {U'k', 0x212A}}};
    for (const auto& [ascii, other] : specials) {
        // The loop above put both cases of a letter into out, so testing the lower case is enough:
        // a set holding just K gained k there and gains U+212A here.
        if (out.contains(ascii) || contains(other)) {
            out.add(ascii, ascii);
            out.add(ascii - 0x20, ascii - 0x20);
            out.add(other, other);
        }
    }
    return out;
}

CodePointSet::Spelling CodePointSet::spell_utf8() const {
    // Must come before the splitting, which assumes no surrogates. U+D000 to U+E000 turns into
    // U+D000 to U+D7FF and U+E000 alone.
    const CodePointSet encodable = subtracted(range(0xD800, 0xDFFF));
    std::vector<Range> ascii;
    std::vector<ByteSequence> sequences;
    static constexpr std::array<Range, 3> multibyte{
        {{0x80, 0x7FF}, {0x800, 0xFFFF}, {0x10000, max_code_point}}};
    for (const Range& r : encodable.ranges_) {
        if (r.first < 0x80) {
            ascii.emplace_back(r.first, std::min<char32_t>(r.second, 0x7F));
        }
        // Clipping gives both bounds the same encoded length, which the split reads from low
        // alone. U+0070 to U+0900 yields 70-7F as ASCII, then 80-7FF and 800-900.
        for (const Range& length_class : multibyte) {
            const char32_t low = std::max(r.first, length_class.first);
            const char32_t high = std::min(r.second, length_class.second);
            if (low <= high) {
                split_into_sequences(low, high, sequences);
            }
        }
    }
    std::vector<std::string> alternatives;
    if (ascii.size() == 1 && ascii.front().first == ascii.front().second) {
        alternatives.push_back(regex_byte(static_cast<unsigned char>(ascii.front().first)));
    } else if (!ascii.empty()) {
        std::string bracket = "[";
        for (const Range& r : ascii) {
            bracket += regex_byte(static_cast<unsigned char>(r.first));
            if (r.second != r.first) {
                bracket += "-" + regex_byte(static_cast<unsigned char>(r.second));
            }
        }
        alternatives.push_back(bracket + "]");
    }
    for (const ByteSequence& sequence : sequences) {
        std::string text;
        for (const auto& [low, high] : sequence) {
            text += byte_range(low, high);
        }
        alternatives.push_back(std::move(text));
    }
    if (alternatives.empty()) {
        return {"(?!)", false}; // never matches; std::regex takes no quantifier on it
    }
    if (alternatives.size() == 1) {
        // A lone ASCII byte or bracket can take a quantifier directly. A lone multi-byte sequence
        // can't: in \xC3\xA9+ the plus would repeat just the A9 byte.
        return {alternatives.front(), sequences.empty()};
    }
    // The group keeps the "|" from reaching into surrounding text and makes the whole
    // quantifiable: a-z with U+00E9 gives (?:[a-z]|\xC3\xA9).
    std::string text = "(?:";
    for (std::size_t i = 0; i < alternatives.size(); ++i) {
        text += (i == 0 ? "" : "|") + alternatives[i];
    }
    return {text + ")", true};
}

} // namespace keel::url::pattern
