// Glob matching over labels and URL text, with default options: case-sensitive, "*" matches any
// run of characters including "/", "?" matches one character, "[...]" matches one character of
// a class ("a-z" ranges; "!" or "^" first negates; "]" first is literal). There is no escape
// character: "[*]", "[?]" and "[[]" match those characters. Characters are Unicode code points of
// the UTF-8 text (invalid sequences read as U+FFFD).
#pragma once

#include <string_view>

namespace keel::url {

// An unterminated "[" is an ordinary character, so every pattern is valid.
bool glob_match(std::string_view pattern, std::string_view text);

} // namespace keel::url
