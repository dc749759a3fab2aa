/*
 * Brings literal pieces of URL components into the form the URL parser would store. The usual path
 * is to take a fresh throwaway URL, run the parser or a setter on one component of it, and read
 * that component back. The protocol needs a whole URL parse instead, and IPv6 hostnames go through
 * a plain character loop. Empty input gives an empty string. Parse errors come back through
 * rejected(), except that pathname, search and hash ignore the parser's result.
 */
#include "keel/url/pattern/canonicalize.h"

#include "keel/url/url.h"

#include <algorithm>

namespace keel::url::pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#create-a-dummy-url
Url dummy_url() {
    auto url = parse("https://dummy.invalid/");
    return url ? std::move(*url) : Url{};
}

Unexpected<PatternError> rejected(std::string_view what, std::string_view value,
                                  const std::string& reason) {
    return invalid_pattern("invalid " + std::string(what) + " '" + std::string(value) +
                           "': " + reason);
}

} // namespace

PatternResult<std::string> canonicalize_protocol(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    auto parsed = parse(std::string(value) + "://dummy.invalid/");
    if (!parsed) {
        return rejected("protocol", value, parsed.error());
    }
    return parsed->scheme();
}

PatternResult<std::string> canonicalize_username(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    set_the_username(url, value);
    return url.username();
}

PatternResult<std::string> canonicalize_password(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    set_the_password(url, value);
    return url.password();
}

PatternResult<std::string> canonicalize_hostname(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    if (auto parsed = basic_parse(value, nullptr, url, State::hostname); !parsed) {
        return rejected("hostname", value, parsed.error());
    }
    return url.host() ? serialize_host(*url.host()) : std::string();
}

// Checks characters alone, not whether they form an address, so a part such as "[FE80:" passes and
// becomes "[fe80:".
PatternResult<std::string> canonicalize_ipv6_hostname(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (const char c : value) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '[' && c != ']' && c != ':') {
            return invalid_pattern("invalid IPv6 hostname '" + std::string(value) + "'");
        }
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return result;
}

PatternResult<std::string> canonicalize_port(std::string_view value,
                                             std::optional<std::string_view> protocol) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    // The parser drops a port that is the scheme's default, so "443" with "https" gives an empty
    // string. The scheme is replaced even without a protocol, because the dummy's own https would
    // make "443" vanish too.
    url.set_scheme(std::string(protocol.value_or("")));
    if (auto parsed = basic_parse(value, nullptr, url, State::port); !parsed) {
        return rejected("port", value, parsed.error());
    }
    return url.port() ? std::to_string(*url.port()) : std::string();
}

PatternResult<std::string> canonicalize_port(std::string_view value) {
    return canonicalize_port(value, std::nullopt);
}

PatternResult<std::string> canonicalize_pathname(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    // The parser makes every path absolute; "/-" keeps a relative piece from being changed by
    // that (a leading "." would otherwise be read as a dot segment) and is cut off again.
    const bool leading_slash = value.front() == '/';
    const std::string modified = (leading_slash ? "" : "/-") + std::string(value);
    Url url = dummy_url();
    // The dummy already has the path "/", whose empty segment would otherwise stay in front of the
    // parsed ones.
    url.set_path({});
    (void)basic_parse(modified, nullptr, url, State::path_start);
    std::string result = url.serialize_path();
    if (!leading_slash) {
        // Parsing can remove the prefix itself: "a/../.." becomes "/-a/../..", which ends as "/"
        // and leaves an empty string here.
        result.erase(0, std::min<std::size_t>(2, result.size()));
    }
    return result;
}

PatternResult<std::string> canonicalize_opaque_pathname(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    // Makes the path a single string instead of a segment list, the form the opaque path state
    // appends to.
    url.set_opaque_path("");
    if (auto parsed = basic_parse(value, nullptr, url, State::opaque_path); !parsed) {
        return rejected("pathname", value, parsed.error());
    }
    return url.serialize_path();
}

PatternResult<std::string> canonicalize_search(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    // Gives the parser an empty, non-null query to fill. Parsing starts past the "?", so one at
    // the front of value would count as data.
    url.set_query(std::string());
    (void)basic_parse(value, nullptr, url, State::query);
    return url.query().value_or("");
}

PatternResult<std::string> canonicalize_hash(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    Url url = dummy_url();
    url.set_fragment(std::string());
    (void)basic_parse(value, nullptr, url, State::fragment);
    return url.fragment().value_or("");
}

} // namespace keel::url::pattern
