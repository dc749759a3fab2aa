// The encoding callbacks: each canonicalizes one piece of a component the way the URL parser
// would, by running it on a dummy URL.
// https://urlpattern.spec.whatwg.org/#canon-encoding-callbacks
#pragma once

#include "keel/url/pattern/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace keel::url::pattern {

PatternResult<std::string> canonicalize_protocol(std::string_view value);
PatternResult<std::string> canonicalize_username(std::string_view value);
PatternResult<std::string> canonicalize_password(std::string_view value);
PatternResult<std::string> canonicalize_hostname(std::string_view value);
PatternResult<std::string> canonicalize_ipv6_hostname(std::string_view value);
// As an encoding callback the port has no protocol; a given protocol lets a default port drop.
PatternResult<std::string> canonicalize_port(std::string_view value,
                                             std::optional<std::string_view> protocol);
PatternResult<std::string> canonicalize_port(std::string_view value);
PatternResult<std::string> canonicalize_pathname(std::string_view value);
PatternResult<std::string> canonicalize_opaque_pathname(std::string_view value);
PatternResult<std::string> canonicalize_search(std::string_view value);
PatternResult<std::string> canonicalize_hash(std::string_view value);

} // namespace keel::url::pattern
