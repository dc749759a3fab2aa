// Pattern strings as part lists: the parser, and the two generators that turn a part list back
// into a regular expression and into a normalized pattern string.
// https://urlpattern.spec.whatwg.org/#parsing-pattern-strings
#pragma once

#include "keel/url/pattern/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace keel::url::pattern {

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };

// https://urlpattern.spec.whatwg.org/#part-modifier
enum class Modifier { none, optional, zero_or_more, one_or_more };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
    PartType type = PartType::fixed_text;
    std::string value; // fixed text, or a regexp part's expression
    Modifier modifier = Modifier::none;
    std::string name;
    std::string prefix;
    std::string suffix;

    bool operator==(const Part&) const = default;
};

// https://urlpattern.spec.whatwg.org/#options
// Delimiter and prefix are one ASCII code point or empty.
struct Options {
    std::string delimiter;
    std::string prefix;
    bool ignore_case = false;
};

Options default_options();  // no delimiter, no prefix
Options hostname_options(); // delimiter "."
Options pathname_options(); // delimiter "/", prefix "/"

// https://urlpattern.spec.whatwg.org/#encoding-callback
// Validates and canonicalizes one piece of fixed text of a component.
using EncodingCallback = PatternResult<std::string> (*)(std::string_view);

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
PatternResult<std::vector<Part>>
parse_pattern_string(std::string_view input, const Options& options, EncodingCallback encode);

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
// The expression is ECMAScript source, as the standard compiles it with the "v" flag.
struct GeneratedRegexp {
    std::string source;
    std::vector<std::string> names;
};
GeneratedRegexp generate_regular_expression(const std::vector<Part>& parts, const Options& options);

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
std::string generate_pattern_string(const std::vector<Part>& parts, const Options& options);

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string segment_wildcard_regexp(const Options& options);

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
std::string escape_regexp_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
std::string escape_pattern_string(std::string_view input);

} // namespace keel::url::pattern
