// Sets of Unicode code points as sorted ranges, and their spelling as std::regex source that
// matches the UTF-8 encoding of exactly the set's members.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace keel::url::pattern {

class CodePointSet {
public:
    static constexpr char32_t max_code_point = 0x10FFFF;

    CodePointSet() = default;
    static CodePointSet of(char32_t code_point) { return range(code_point, code_point); }
    static CodePointSet range(char32_t low, char32_t high);
    static CodePointSet all() { return range(0, max_code_point); }

    void add(char32_t low, char32_t high);
    void add(const CodePointSet& other);
    CodePointSet intersected(const CodePointSet& other) const;
    CodePointSet subtracted(const CodePointSet& other) const;
    CodePointSet complemented() const;

    bool empty() const { return ranges_.empty(); }
    friend bool operator==(const CodePointSet&, const CodePointSet&) = default;
    bool contains(char32_t code_point) const;
    const std::vector<std::pair<char32_t, char32_t>>& ranges() const { return ranges_; }

    // The set closed under ASCII case folding, plus the two non-ASCII code points whose simple
    // case folding is ASCII (U+017F folds to "s", U+212A to "k").
    CodePointSet case_closed() const;

    // std::regex (ECMAScript grammar) source matching one member's UTF-8 bytes. Surrogate code
    // points have no UTF-8 form and are left out. `atomic` tells whether the text can take a
    // quantifier as it is.
    struct Spelling {
        std::string text;
        bool atomic;
    };
    Spelling spell_utf8() const;

private:
    std::vector<std::pair<char32_t, char32_t>> ranges_; // sorted, disjoint, not adjacent
};

// "\xHH": how every byte outside [0-9A-Za-z] is written in generated std::regex source.
std::string regex_byte(unsigned char byte);

} // namespace keel::url::pattern
