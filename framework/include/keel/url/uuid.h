// UUID text forms: https://www.rfc-editor.org/rfc/rfc9562
#pragma once

#include <keel/result.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keel::url {

using Uuid = std::array<std::uint8_t, 16>;

// Accepts 32 hex digits, the 8-4-4-4-12 hyphenated form, that form in braces, and the URN
// "urn:uuid:" + hyphenated form; hex digits and the URN prefix in either case. The version and
// variant bits are not examined.
Result<Uuid> parse_uuid(std::string_view text);

// The hyphenated form in lower case.
std::string format(const Uuid& uuid);

} // namespace keel::url
