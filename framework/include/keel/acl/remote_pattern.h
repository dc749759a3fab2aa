// Which remote pages a grant entry admits, compiled once while the grants are built.
#pragma once

#include <keel/result.h>

#include <memory>
#include <string>
#include <string_view>

namespace keel::url {
class Url;
}

namespace keel::acl {

// A URL Pattern whose text names an origin. Before it is compiled, a missing or empty search or
// hash and a missing, empty or "/" pathname become "*", so it admits any path, query and
// fragment. Copies share the compiled form, which is never changed after compile().
class RemotePattern {
public:
    static Result<RemotePattern> compile(std::string_view text);

    const std::string& text() const { return text_; }
    // A URL that does not parse, or that the pattern cannot be matched against, is no match.
    bool matches(std::string_view url) const;
    // For a caller that matches one URL against many patterns and parses it only once.
    bool matches(const url::Url& url) const;

private:
    struct Compiled;
    RemotePattern(std::string text, std::shared_ptr<const Compiled> compiled);

    std::string text_;
    std::shared_ptr<const Compiled> compiled_;
};

} // namespace keel::acl
