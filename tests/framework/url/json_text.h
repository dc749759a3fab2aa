// Test data and probe input are JSON that may carry what a JSON library refuses: bytes that are
// not UTF-8 and "\uD800"-style escapes of lone surrogates. Browsers turn both into U+FFFD before
// a URL parser sees them (USVString conversion), so the tests do the same up front.
#pragma once

#include <string>
#include <string_view>

namespace keel::url::testing {

// Replaces invalid UTF-8 with U+FFFD and each "\u" escape of an unpaired surrogate with
// "\uFFFD"; everything else is copied unchanged.
std::string to_valid_json_text(std::string_view text);

} // namespace keel::url::testing
