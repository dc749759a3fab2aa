#include "keel/url/glob.h"

#include "utf8.h"

#include <cstddef>
#include <optional>
#include <string>

namespace keel::url {
namespace {

// Matches the class that starts at pattern[i] ("[") against c. Returns nullopt when the class is
// not terminated (the "[" is then an ordinary character); otherwise whether c is in it, with i
// moved past the closing "]".
std::optional<bool> match_class(std::u32string_view pattern, std::size_t& i, char32_t c) {
    std::size_t j = i + 1;
    bool negated = false;
    if (j < pattern.size() && (pattern[j] == U'!' || pattern[j] == U'^')) {
        negated = true;
        ++j;
    }
    bool matched = false;
    bool first = true;
    for (; j < pattern.size(); first = false) {
        if (pattern[j] == U']' && !first) {
            i = j + 1;
            return matched != negated;
        }
        const char32_t lo = pattern[j];
        if (j + 2 < pattern.size() && pattern[j + 1] == U'-' && pattern[j + 2] != U']') {
            const char32_t hi = pattern[j + 2];
            matched = matched || (lo <= c && c <= hi);
            j += 3;
        } else {
            matched = matched || lo == c;
            ++j;
        }
    }
    return std::nullopt;
}

} // namespace

bool glob_match(std::string_view pattern_text, std::string_view text_bytes) {
    const std::u32string pattern = detail::decode_utf8(pattern_text);
    const std::u32string text = detail::decode_utf8(text_bytes);
    std::size_t p = 0;
    std::size_t t = 0;
    // Where to resume after the most recent "*": the pattern just past it and the text position
    // it has swallowed up to. One resume point suffices because "*" matches anything.
    std::optional<std::size_t> star_p;
    std::size_t star_t = 0;
    while (t < text.size()) {
        bool advanced = false;
        if (p < pattern.size()) {
            const char32_t pc = pattern[p];
            if (pc == U'*') {
                while (p < pattern.size() && pattern[p] == U'*')
                    ++p;
                star_p = p;
                star_t = t;
                continue;
            }
            if (pc == U'?') {
                ++p;
                ++t;
                advanced = true;
            } else if (pc == U'[') {
                std::size_t after = p;
                const auto in_class = match_class(pattern, after, text[t]);
                if (!in_class.has_value()) {
                    if (text[t] == U'[') {
                        ++p;
                        ++t;
                        advanced = true;
                    }
                } else if (*in_class) {
                    p = after;
                    ++t;
                    advanced = true;
                }
            } else if (pc == text[t]) {
                ++p;
                ++t;
                advanced = true;
            }
        }
        if (advanced)
            continue;
        if (!star_p)
            return false;
        p = *star_p;
        t = ++star_t;
    }
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

} // namespace keel::url
