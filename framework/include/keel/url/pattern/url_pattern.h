// URL patterns of the WHATWG URL Pattern Standard: construction from a pattern text or from
// per-component patterns, and matching against URLs.
// https://urlpattern.spec.whatwg.org/
#pragma once

#include "keel/url/pattern/error.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace keel::url {

class Url;

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterninit
// For construction each member is a component pattern; for matching, a component value. A
// member left empty (nullopt) is absent, which differs from an empty string. The initializers
// let callers name only the members they set: PatternInit{.pathname = "/docs/*"}.
struct PatternInit {
    std::optional<std::string> protocol = {};
    std::optional<std::string> username = {};
    std::optional<std::string> password = {};
    std::optional<std::string> hostname = {};
    std::optional<std::string> port = {};
    std::optional<std::string> pathname = {};
    std::optional<std::string> search = {};
    std::optional<std::string> hash = {};
    std::optional<std::string> base_url = {};

    friend bool operator==(const PatternInit&, const PatternInit&) = default;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternoptions
struct PatternOptions {
    bool ignore_case = false;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatterncomponentresult
struct ComponentMatch {
    std::string input;
    // Group name to the text it matched; nullopt for a group that took no part.
    std::map<std::string, std::optional<std::string>, std::less<>> groups;
};

// https://urlpattern.spec.whatwg.org/#dictdef-urlpatternresult
struct MatchResult {
    // What was matched: the input (a URL given as a record appears as its serialization),
    // then the base URL text when one was given.
    std::vector<std::variant<std::string, PatternInit>> inputs;
    ComponentMatch protocol;
    ComponentMatch username;
    ComponentMatch password;
    ComponentMatch hostname;
    ComponentMatch port;
    ComponentMatch pathname;
    ComponentMatch search;
    ComponentMatch hash;
};

// https://urlpattern.spec.whatwg.org/#parse-a-constructor-string
// The members that the pattern text names; the others stay absent. Input is UTF-8 (ill-formed
// sequences read as U+FFFD).
PatternResult<PatternInit> parse_constructor_string(std::string_view input);

namespace pattern {
struct CompiledPattern;
}

// https://urlpattern.spec.whatwg.org/#url-pattern
// Immutable once created; copies share the compiled form.
class UrlPattern {
public:
    // https://urlpattern.spec.whatwg.org/#url-pattern-create
    static PatternResult<UrlPattern> create(const PatternInit& init, PatternOptions options = {});
    // A pattern text such as "https://example.com/*"; a relative one needs `base_url`.
    static PatternResult<UrlPattern> create(std::string_view input,
                                            std::optional<std::string_view> base_url = {},
                                            PatternOptions options = {});

    // The normalized pattern string of each component.
    const std::string& protocol() const;
    const std::string& username() const;
    const std::string& password() const;
    const std::string& hostname() const;
    const std::string& port() const;
    const std::string& pathname() const;
    const std::string& search() const;
    const std::string& hash() const;

    // https://urlpattern.spec.whatwg.org/#url-pattern-has-regexp-groups
    bool has_regexp_groups() const;

    // https://urlpattern.spec.whatwg.org/#url-pattern-match
    // A URL that does not parse, or an init whose members cannot be canonicalized, is simply no
    // match. An error means the matcher could not decide (see keel/url/pattern/component.h).
    PatternResult<bool> test(std::string_view input,
                             std::optional<std::string_view> base_url = {}) const;
    PatternResult<bool> test(const PatternInit& input) const;
    PatternResult<bool> test(const Url& url) const;

    PatternResult<std::optional<MatchResult>>
    exec(std::string_view input, std::optional<std::string_view> base_url = {}) const;
    PatternResult<std::optional<MatchResult>> exec(const PatternInit& input) const;
    PatternResult<std::optional<MatchResult>> exec(const Url& url) const;

private:
    explicit UrlPattern(std::shared_ptr<const pattern::CompiledPattern> compiled)
        : compiled_(std::move(compiled)) {}

    std::shared_ptr<const pattern::CompiledPattern> compiled_;
};

} // namespace keel::url
