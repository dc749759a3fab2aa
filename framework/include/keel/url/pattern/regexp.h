// The regular expressions that pattern components compile to are ECMAScript source for the "v"
// flag (and "i" under ignoreCase). This turns such source into std::regex source (ECMAScript
// grammar, no flags) that matches UTF-8 bytes exactly as the original matches code points, with
// the same capture groups.
#pragma once

#include "keel/url/pattern/error.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keel::url::pattern {

struct TranslatedRegexp {
    std::string source;       // for any UTF-8 input
    std::string ascii_source; // the same for ASCII input only: smaller, and std::regex needs
                              // far less stack for it
    unsigned capture_count = 0;
};

// Malformed source is `invalid`, as RegExpCreate would throw. Valid source that std::regex cannot
// run faithfully is `unsupported`: lookbehind, named groups, backreferences, \p{...}, \q{...},
// flag modifiers, an optional or repeated sub-expression that can match the empty string in a
// form the translation cannot rewrite, repeat counts above 1000, and expressions whose std::regex
// form (counting the copies std::regex makes of counted repeats) exceeds max_regexp_size.
inline constexpr std::size_t max_regexp_size = 4096;
PatternResult<TranslatedRegexp> translate_regexp(std::string_view source, bool ignore_case);

} // namespace keel::url::pattern
