// libFuzzer target for the URL Pattern layer. The first byte picks what the rest feeds; the rest
// is a pattern text, a newline, and a text to match. Beyond "no crash, no sanitizer report" it
// checks that test() agrees with exec() and that a pattern rebuilt from its own normalized
// component strings comes out the same.
#include "keel/url/pattern/parts.h"
#include "keel/url/pattern/regexp.h"
#include "keel/url/pattern/tokenizer.h"
#include "keel/url/pattern/url_pattern.h"
#include "keel/url/percent_encoding.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string_view>

namespace {

using namespace keel::url;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

PatternResult<std::string> unchanged(std::string_view text) {
    return std::string(text);
}

PatternInit components_of(const UrlPattern& p) {
    return PatternInit{p.protocol(), p.username(), p.password(), p.hostname(),
                       p.port(),     p.pathname(), p.search(),   p.hash()};
}

// An init that rebuilds the pattern: processing an init drops one trailing ":" of the protocol
// and one leading "?" of the search and "#" of the hash, so each gets one to drop.
PatternInit rebuild_init(const UrlPattern& p) {
    PatternInit init = components_of(p);
    *init.protocol += ":";
    init.search = "?" + *init.search;
    init.hash = "#" + *init.hash;
    return init;
}

void check_match(const UrlPattern& pattern, std::string_view subject) {
    auto result = pattern.exec(subject);
    auto tested = pattern.test(subject);
    require(result.has_value() == tested.has_value());
    if (result) {
        require(result->has_value() == *tested);
    }
    (void)pattern.exec(subject, "https://example.com/base/");
    (void)pattern.exec(PatternInit{.pathname = std::string(subject)});
    (void)pattern.exec(PatternInit{.hostname = std::string(subject), .search = "?x"});
}

void exercise(const PatternResult<UrlPattern>& pattern, std::string_view subject,
              PatternOptions options) {
    if (!pattern) {
        require(!pattern.error().message.empty());
        return;
    }
    check_match(*pattern, subject);
    auto again = UrlPattern::create(rebuild_init(*pattern), options);
    require(again.has_value());
    require(components_of(*again) == components_of(*pattern));
}

void exercise_regexp(std::string_view text, std::string_view subject, bool ignore_case) {
    auto translated = pattern::translate_regexp(utf8_lossy(text), ignore_case);
    if (!translated) {
        return;
    }
    try {
        std::regex re(translated->source, std::regex::ECMAScript);
        const std::string input = utf8_lossy(subject.substr(0, 64));
        std::smatch match;
        (void)std::regex_match(input, match, re);
    } catch (const std::regex_error&) {
        std::abort(); // the translation must be valid std::regex syntax
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned mode = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string_view text = rest.substr(0, newline);
    const std::string_view subject =
        newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    const PatternOptions options{.ignore_case = (mode & 1) != 0};
    switch ((mode >> 1) % 4) {
    case 0:
        (void)parse_constructor_string(text);
        exercise(UrlPattern::create(text, std::nullopt, options), subject, options);
        exercise(UrlPattern::create(text, "https://example.com/a/b?c#d", options), subject,
                 options);
        break;
    case 1: {
        PatternInit init;
        const std::string value(text);
        std::optional<std::string>* members[] = {&init.protocol, &init.username, &init.password,
                                                 &init.hostname, &init.port,     &init.pathname,
                                                 &init.search,   &init.hash,     &init.base_url};
        *members[(mode >> 3) % 9] = value;
        exercise(UrlPattern::create(init, options), subject, options);
        break;
    }
    case 2:
        exercise_regexp(text, subject, (mode & 1) != 0);
        break;
    default: {
        const std::string valid = utf8_lossy(text);
        (void)pattern::tokenize(valid, pattern::TokenizePolicy::lenient);
        for (const auto& component_options :
             {pattern::default_options(), pattern::hostname_options(),
              pattern::pathname_options()}) {
            auto parts = pattern::parse_pattern_string(valid, component_options, unchanged);
            if (parts) {
                (void)pattern::generate_regular_expression(*parts, component_options);
                (void)pattern::generate_pattern_string(*parts, component_options);
            }
        }
        break;
    }
    }
    return 0;
}
