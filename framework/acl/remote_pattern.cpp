#include <keel/acl/remote_pattern.h>

#include <keel/url/pattern/url_pattern.h>
#include <keel/url/url.h>

namespace keel::acl {

struct RemotePattern::Compiled {
    url::UrlPattern pattern;
};

namespace {

// A grant names an origin; without these changes the constructor-string rules would turn the
// parts it leaves out into empty strings and admit only the bare origin.
void admit_any_path_query_and_fragment(url::PatternInit& init) {
    if (!init.search || init.search->empty()) {
        init.search = "*";
    }
    if (!init.hash || init.hash->empty()) {
        init.hash = "*";
    }
    if (!init.pathname || init.pathname->empty() || *init.pathname == "/") {
        init.pathname = "*";
    }
}

std::string compile_error(std::string_view text, const url::PatternError& error) {
    return "invalid URL pattern `" + std::string(text) + "`: " + error.message;
}

} // namespace

RemotePattern::RemotePattern(std::string text, std::shared_ptr<const Compiled> compiled)
    : text_(std::move(text)), compiled_(std::move(compiled)) {}

Result<RemotePattern> RemotePattern::compile(std::string_view text) {
    auto init = url::parse_constructor_string(text);
    if (!init) {
        return fail(compile_error(text, init.error()));
    }
    // As for a pattern text given without a base URL: it must name its scheme.
    if (!init->protocol) {
        return fail("invalid URL pattern `" + std::string(text) + "`: no scheme");
    }
    admit_any_path_query_and_fragment(*init);
    auto pattern = url::UrlPattern::create(*init);
    if (!pattern) {
        return fail(compile_error(text, pattern.error()));
    }
    return RemotePattern(std::string(text),
                         std::make_shared<const Compiled>(Compiled{std::move(pattern).value()}));
}

bool RemotePattern::matches(std::string_view url) const {
    const auto parsed = url::parse(url);
    return parsed.has_value() && matches(*parsed);
}

bool RemotePattern::matches(const url::Url& url) const {
    const auto matched = compiled_->pattern.test(url);
    return matched.has_value() && *matched;
}

} // namespace keel::acl
