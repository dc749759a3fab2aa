/*
 * Resolves a PatternInit into processed components. Values from an optional base URL are laid over
 * the starting values first, and then the members that were given replace them. The InitType
 * decides how text is treated: pattern text is kept as written, while URL text is canonicalized.
 * The first error ends the work and is returned in place of the result.
 */
#include "keel/url/pattern/init.h"

#include "keel/url/pattern/canonicalize.h"
#include "keel/url/pattern/parts.h"
#include "keel/url/url.h"

namespace keel::url::pattern {
namespace {

// https://urlpattern.spec.whatwg.org/#process-a-base-url-string
std::string base_url_string(std::string_view input, InitType type) {
    // The base URL is literal text, so in a pattern its syntax characters are escaped: "/a*b"
    // becomes "/a\*b" and the "*" does not act as a wildcard.
    return type == InitType::pattern ? escape_pattern_string(input) : std::string(input);
}

// https://urlpattern.spec.whatwg.org/#is-an-absolute-pathname
bool is_absolute_pathname(std::string_view input, InitType type) {
    if (input.empty()) {
        return false;
    }
    if (input[0] == '/') {
        return true;
    }
    if (type == InitType::url || input.size() < 2) {
        return false;
    }
    // In pattern text "\/x" and "{/x}" also begin with a slash once the escape or the brace is
    // read.
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string_view strip_prefix(std::string_view value, char c) {
    return !value.empty() && value.front() == c ? value.substr(1) : value;
}

std::string_view strip_suffix(std::string_view value, char c) {
    return !value.empty() && value.back() == c ? value.substr(0, value.size() - 1) : value;
}

// The "process ... for init" steps share a shape: pattern text is kept, URL text canonicalized.
PatternResult<std::string> process(std::string_view value, InitType type,
                                   PatternResult<std::string> (*canonicalize)(std::string_view)) {
    if (type == InitType::pattern) {
        return std::string(value);
    }
    return canonicalize(value);
}

PatternResult<std::string> process_pathname(std::string_view value, std::string_view protocol,
                                            InitType type) {
    if (type == InitType::pattern) {
        return std::string(value);
    }
    // With no protocol known, the path is treated like that of a special scheme.
    if (protocol.empty() || is_special_scheme(protocol)) {
        return canonicalize_pathname(value);
    }
    return canonicalize_opaque_pathname(value);
}

// Copies the base URL's components into `result` where `init` names no component at least as
// specific; username and password come from the base only when matching.
void inherit_from_base(const PatternInit& init, const Url& base, InitType type,
                       PatternInit& result) {
    // Inheritance runs from protocol to hash and stops at the first member that init gives. With
    // only a pathname given, protocol, hostname and port come from the base, and search and hash
    // do not.
    const bool has_protocol = init.protocol.has_value();
    const bool has_hostname = init.hostname.has_value();
    const bool has_port = init.port.has_value();
    if (!has_protocol) {
        result.protocol = base_url_string(base.scheme(), type);
    }
    // Credentials are taken over only when init names nothing from the protocol up to that
    // credential, so the password also requires that no username was given.
    if (type != InitType::pattern && !has_protocol && !has_hostname && !has_port &&
        !init.username) {
        result.username = base_url_string(base.username(), type);
    }
    if (type != InitType::pattern && !has_protocol && !has_hostname && !has_port &&
        !init.username && !init.password) {
        result.password = base_url_string(base.password(), type);
    }
    if (has_protocol || has_hostname) {
        return;
    }
    result.hostname = base_url_string(base.host() ? serialize_host(*base.host()) : "", type);
    if (has_port) {
        return;
    }
    // A port is all digits and needs no escaping. A base without one gives "", which differs from
    // leaving the field unset.
    result.port = base.port() ? std::to_string(*base.port()) : "";
    if (init.pathname) {
        return;
    }
    result.pathname = base_url_string(base.serialize_path(), type);
    if (init.search) {
        return;
    }
    result.search = base_url_string(base.query().value_or(""), type);
    if (init.hash) {
        return;
    }
    result.hash = base_url_string(base.fragment().value_or(""), type);
}

} // namespace

// Values in start survive wherever neither the base URL nor init sets the field.
PatternResult<PatternInit> process_init(const PatternInit& init, InitType type, PatternInit start) {
    PatternInit result = std::move(start);
    result.base_url.reset();
    std::optional<Url> base;
    if (init.base_url) {
        auto parsed = parse(*init.base_url);
        if (!parsed) {
            return invalid_pattern("invalid base URL '" + *init.base_url + "': " + parsed.error());
        }
        base = std::move(*parsed);
        // Runs before the members are processed, so what init gives overwrites what was inherited.
        inherit_from_base(init, *base, type, result);
    }
    // Each member the init gives is processed in this order; the port and pathname depend on
    // the protocol found so far.
    std::optional<PatternError> error;
    // Writes the field on success and records the error otherwise. The later steps test error
    // first, so the field order decides which error is reported.
    const auto store = [&](std::optional<std::string>& field, PatternResult<std::string> value) {
        if (!value) {
            error = std::move(value.error());
        } else {
            field = std::move(*value);
        }
    };
    if (init.protocol) {
        // One trailing ":" is dropped, so "https:" and "https" mean the same.
        store(result.protocol,
              process(strip_suffix(*init.protocol, ':'), type, canonicalize_protocol));
    }
    if (init.username && !error) {
        store(result.username, process(*init.username, type, canonicalize_username));
    }
    if (init.password && !error) {
        store(result.password, process(*init.password, type, canonicalize_password));
    }
    if (init.hostname && !error) {
        store(result.hostname, process(*init.hostname, type, canonicalize_hostname));
    }
    // Read after the protocol step, so it holds init's processed protocol or, failing that, the
    // inherited or starting one.
    const std::string protocol = result.protocol.value_or("");
    if (init.port && !error) {
        store(result.port, type == InitType::pattern ? PatternResult<std::string>(*init.port)
                                                     : canonicalize_port(*init.port, protocol));
    }
    if (init.pathname && !error) {
        std::string pathname = *init.pathname;
        if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
            // A relative pathname is resolved against the base's directory.
            const std::string base_path = base_url_string(base->serialize_path(), type);
            // For base path "/a/b" and pathname "c" the last slash is at 2, so "/a/" is kept and
            // the result is "/a/c". In pattern mode the base part is already escaped, while the
            // given part keeps its wildcards.
            const std::size_t slash = base_path.rfind('/');
            if (slash != std::string::npos) {
                pathname = base_path.substr(0, slash + 1) + pathname;
            }
        }
        store(result.pathname, process_pathname(pathname, protocol, type));
    }
    if (init.search && !error) {
        store(result.search, process(strip_prefix(*init.search, '?'), type, canonicalize_search));
    }
    if (init.hash && !error) {
        store(result.hash, process(strip_prefix(*init.hash, '#'), type, canonicalize_hash));
    }
    if (error) {
        return fail(std::move(*error));
    }
    return result;
}

} // namespace keel::url::pattern
