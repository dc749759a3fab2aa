// Percent-encoding and the encode sets of the WHATWG URL Standard, plus the lossy UTF-8 decode
// that the standard's byte-to-text steps use.
// https://url.spec.whatwg.org/#percent-encoded-bytes
#pragma once

#include <string>
#include <string_view>

namespace keel::url {

// https://url.spec.whatwg.org/#c0-control-percent-encode-set and the sets built on it.
enum class EncodeSet {
    c0_control,
    fragment,
    query,
    special_query,
    path,
    userinfo,
    component,
    form_urlencoded,
};

// Whether the code point is in the set (every code point above U+007E is in every set).
bool in_encode_set(char32_t c, EncodeSet set);

// https://url.spec.whatwg.org/#string-utf-8-percent-encode; input is UTF-8 (invalid sequences
// are encoded as U+FFFD). With `space_as_plus` a space becomes "+", as form serialization wants.
std::string utf8_percent_encode(std::string_view input, EncodeSet set, bool space_as_plus = false);

// https://url.spec.whatwg.org/#percent-decode: bytes in, bytes out; malformed escapes stay.
std::string percent_decode(std::string_view input);

// UTF-8 decode without BOM or fail, re-encoded: each maximal invalid subsequence becomes U+FFFD.
// https://encoding.spec.whatwg.org/#utf-8-decode-without-bom
std::string utf8_lossy(std::string_view bytes);

} // namespace keel::url
