// Parsing ECMAScript RegExp source under the "v" flag into a regexp tree.
#pragma once

#include "keel/url/pattern/error.h"
#include "regexp_tree.h"

#include <string_view>

namespace keel::url::pattern {

struct ParsedRegexp {
    Node root;
    unsigned capture_count = 0;
};

// The RegExp grammar of ECMA-262 with [UnicodeMode] and [UnicodeSetsMode]
// (https://tc39.es/ecma262/#sec-patterns). With `ignore_case`, every set is closed under case
// folding as it is built (CodePointSet::case_closed). Malformed source is `invalid`; constructs
// the translation does not carry are `unsupported`.
PatternResult<ParsedRegexp> parse_regexp(std::string_view source, bool ignore_case);

} // namespace keel::url::pattern
