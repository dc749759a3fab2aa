// Per-code-point percent-encoding, for the parser's states that encode as they go.
#pragma once

#include "keel/url/percent_encoding.h"

#include <string>

namespace keel::url::detail {

// https://url.spec.whatwg.org/#code-point-percent-encode (UTF-8)
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set,
                            bool space_as_plus = false);

} // namespace keel::url::detail
