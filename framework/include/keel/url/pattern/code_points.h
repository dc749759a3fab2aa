// UTF-8 helpers for pattern text: decoding one code point, and the identifier classes
// that named groups use.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keel::url::pattern {

struct CodePointAt {
    char32_t value;
    std::size_t length; // bytes taken by the code point
};

// Decodes the code point that starts at `index` of valid UTF-8 text.
CodePointAt code_point_at(std::string_view text, std::size_t index);

bool is_ascii(std::string_view text);

// ECMAScript IdentifierStart (first) or IdentifierPart (otherwise).
bool is_valid_name_code_point(char32_t code_point, bool first);

} // namespace keel::url::pattern
