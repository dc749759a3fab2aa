// The URL Pattern Standard's tokenizer: pattern text to a token list.
// https://urlpattern.spec.whatwg.org/#tokenizing
#pragma once

#include "keel/url/pattern/error.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keel::url::pattern {

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType {
    open,           // "{"
    close,          // "}"
    regexp,         // "(" regular expression ")"; value is the text between the parentheses
    name,           // ":" name; value is the name
    character,      // a code point with no pattern meaning
    escaped_char,   // "\" code point; value is the code point
    other_modifier, // "?" or "+"
    asterisk,       // "*"
    end,
    invalid_char, // only under the lenient policy
};

// https://urlpattern.spec.whatwg.org/#token
struct Token {
    TokenType type = TokenType::invalid_char;
    std::size_t index = 0; // byte offset of the token's first code point in the input
    std::string value;
};

// https://urlpattern.spec.whatwg.org/#tokenize-policy
enum class TokenizePolicy { strict, lenient };

// https://urlpattern.spec.whatwg.org/#tokenize
// `input` must be valid UTF-8. Under the strict policy a malformed token is an error; under the
// lenient one it becomes an invalid_char token. The list always ends with an end token.
PatternResult<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

} // namespace keel::url::pattern
