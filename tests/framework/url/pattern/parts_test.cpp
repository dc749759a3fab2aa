// Part lists through their two generators: the ECMAScript expression and the normalized
// pattern string, checked against the forms the URL Pattern Standard describes.
#include "keel/url/pattern/parts.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using namespace keel::url::pattern;

keel::url::PatternResult<std::string> unchanged(std::string_view text) {
    return std::string(text);
}

struct Case {
    const char* input;
    Options options;
    const char* regexp;
    const char* pattern_string;
    std::vector<std::string> names;
};

TEST(Parts, GeneratedExpressionAndPatternString) {
    const Options path = pathname_options();
    const Options host = hostname_options();
    const Options plain = default_options();
    const Case cases[] = {
        {"/foo/:bar", path, "^\\/foo(?:\\/([^\\/]+?))$", "/foo/:bar", {"bar"}},
        {"/products/:id?", path, "^\\/products(?:\\/([^\\/]+?))?$", "/products/:id?", {"id"}},
        {"/:a+", path, "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))$", "/:a+", {"a"}},
        {"/:a*", path, "^(?:\\/((?:[^\\/]+?)(?:\\/(?:[^\\/]+?))*))?$", "/:a*", {"a"}},
        {"/blog/:year(\\d+)/:month(\\d+)",
         path,
         "^\\/blog(?:\\/(\\d+))(?:\\/(\\d+))$",
         "/blog/:year(\\d+)/:month(\\d+)",
         {"year", "month"}},
        {"/products/*", path, "^\\/products(?:\\/(.*))$", "/products/*", {"0"}},
        {"{:subdomain.}?shop.example",
         host,
         "^(?:([^\\.]+?)\\.)?shop\\.example$",
         "{:subdomain.}?shop.example",
         {"subdomain"}},
        // An equivalent regexp group collapses into the wildcard it spells.
        {"(.*)", plain, "^(.*)$", "*", {"0"}},
        {"/([^\\/]+?)", path, "^(?:\\/([^\\/]+?))$", "/([^\\/]+?)", {"0"}},
        // Without a delimiter a named group takes any code points.
        {":x", plain, "^([^]+?)$", ":x", {"x"}},
        {"{ab}?c", plain, "^(?:ab)?c$", "{ab}?c", {}},
        {"a{b}c", plain, "^abc$", "abc", {}},
        {"\\:\\*x", plain, "^:\\*x$", "\\:\\*x", {}},
        // ":a" followed by text that would continue the name needs braces to stay apart.
        {"{:a}b", plain, "^([^]+?)b$", "{:a}b", {"a"}},
        {"(a)(b)", plain, "^(a)(b)$", "(a)(b)", {"0", "1"}},
        {"/**", path, "^(?:\\/((?:.*)(?:\\/(?:.*))*))?$", "/**", {"0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        auto parts = parse_pattern_string(c.input, c.options, unchanged);
        ASSERT_TRUE(parts) << parts.error().message;
        const GeneratedRegexp generated = generate_regular_expression(*parts, c.options);
        EXPECT_EQ(generated.source, c.regexp);
        EXPECT_EQ(generated.names, c.names);
        EXPECT_EQ(generate_pattern_string(*parts, c.options), c.pattern_string);
    }
}

TEST(Parts, ParserErrors) {
    for (const char* input : {"/:a/:a", "{", "{a", "a}", "?", "{:a{", "/:a(", "(?:a)"}) {
        SCOPED_TRACE(input);
        auto parts = parse_pattern_string(input, pathname_options(), unchanged);
        ASSERT_FALSE(parts);
        EXPECT_EQ(parts.error().kind, keel::url::PatternError::Kind::invalid);
    }
}

TEST(Parts, EncodingCallbackSeesEveryFixedPieceAndItsFailureStops) {
    const EncodingCallback upper =
        [](std::string_view text) -> keel::url::PatternResult<std::string> {
        if (text.find('!') != std::string_view::npos) {
            return keel::url::invalid_pattern("no '!'");
        }
        std::string out(text);
        for (char& c : out) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return out;
    };
    auto parts = parse_pattern_string("ab{c:x(\\d)d}?e", default_options(), upper);
    ASSERT_TRUE(parts) << parts.error().message;
    ASSERT_EQ(parts->size(), 3U);
    EXPECT_EQ((*parts)[0].value, "AB");
    EXPECT_EQ((*parts)[1].prefix, "C");
    EXPECT_EQ((*parts)[1].suffix, "D");
    EXPECT_EQ((*parts)[2].value, "E");
    EXPECT_FALSE(parse_pattern_string("a{!:x}", default_options(), upper));
}

} // namespace
