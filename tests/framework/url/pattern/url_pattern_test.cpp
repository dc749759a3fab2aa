// UrlPattern from the caller's side: construction, the component pattern strings, matching
// strings, inits and URL records, and failures as values.
#include "keel/url/pattern/url_pattern.h"

#include "keel/url/pattern/component.h"
#include "keel/url/url.h"

#include <gtest/gtest.h>

namespace {

using keel::url::PatternError;
using keel::url::PatternInit;
using keel::url::UrlPattern;

UrlPattern must_create(std::string_view text, std::optional<std::string_view> base = {},
                       keel::url::PatternOptions options = {}) {
    auto pattern = UrlPattern::create(text, base, options);
    EXPECT_TRUE(pattern) << text << ": " << pattern.error().message;
    return std::move(*pattern);
}

UrlPattern must_create(const PatternInit& init, keel::url::PatternOptions options = {}) {
    auto pattern = UrlPattern::create(init, options);
    EXPECT_TRUE(pattern) << pattern.error().message;
    return std::move(*pattern);
}

bool matches(const UrlPattern& pattern, std::string_view url) {
    auto result = pattern.test(url);
    EXPECT_TRUE(result) << url << ": " << result.error().message;
    return result && *result;
}

struct Example {
    const char* text;
    std::optional<const char*> base;
    std::array<const char*, 8> components; // protocol ... hash
    std::vector<const char*> matching;
    std::vector<const char*> not_matching;
};

// The introduction's examples of the URL Pattern Standard.
TEST(UrlPattern, StandardExamples) {
    const Example examples[] = {
        {"https://example.com/:category/*",
         {},
         {"https", "*", "*", "example.com", "", "/:category/*", "*", "*"},
         {"https://example.com/products/", "https://example.com/blog/our-greatest-product-ever"},
         {"https://example.com/", "http://example.com/products/",
          "https://example.com:8443/blog/our-greatest-product-ever"}},
        {"http{s}?://{:subdomain.}?shop.example/products/:id([0-9]+)#reviews",
         {},
         {"http{s}?", "*", "*", "{:subdomain.}?shop.example", "", "/products/:id([0-9]+)", "",
          "reviews"},
         {"https://shop.example/products/74205#reviews",
          "https://kathryn@voyager.shop.example/products/74656#reviews",
          "http://insecure.shop.example/products/1701#reviews"},
         {"https://shop.example/products/2000", "http://shop.example:8080/products/0#reviews",
          "https://nx.shop.example/products/01?speed=5#reviews",
          "https://shop.example/products/chair#reviews"}},
        {"../admin/*",
         "https://discussion.example/forum/?page=2",
         {"https", "*", "*", "discussion.example", "", "/admin/*", "*", "*"},
         {"https://discussion.example/admin/",
          "https://edd:librarian@discussion.example/admin/update?id=1"},
         {"https://discussion.example/forum/admin/",
          "http://discussion.example:8080/admin/update?id=1"}},
    };
    for (const Example& example : examples) {
        SCOPED_TRACE(example.text);
        const UrlPattern pattern =
            must_create(example.text, example.base ? std::optional<std::string_view>(*example.base)
                                                   : std::nullopt);
        const std::array<std::string, 8> got{
            pattern.protocol(), pattern.username(), pattern.password(), pattern.hostname(),
            pattern.port(),     pattern.pathname(), pattern.search(),   pattern.hash()};
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], example.components[i]) << "component " << i;
        }
        for (const char* url : example.matching) {
            EXPECT_TRUE(matches(pattern, url)) << url;
        }
        for (const char* url : example.not_matching) {
            EXPECT_FALSE(matches(pattern, url)) << url;
        }
    }
}

TEST(UrlPattern, ExecReportsEachComponentsInputAndGroups) {
    const UrlPattern pattern = must_create(PatternInit{.pathname = "/blog/:year(\\d+)/:month?"});
    EXPECT_TRUE(pattern.has_regexp_groups());
    auto result = pattern.exec("https://example.com/blog/2012/02?x#y");
    ASSERT_TRUE(result && *result);
    const keel::url::MatchResult& match = **result;
    EXPECT_EQ(match.pathname.input, "/blog/2012/02");
    EXPECT_EQ(match.pathname.groups.at("year"), "2012");
    EXPECT_EQ(match.pathname.groups.at("month"), "02");
    EXPECT_EQ(match.hostname.input, "example.com");
    EXPECT_EQ(match.hostname.groups.at("0"), "example.com");
    EXPECT_EQ(match.search.groups.at("0"), "x");
    ASSERT_EQ(match.inputs.size(), 1U);
    EXPECT_EQ(std::get<std::string>(match.inputs[0]), "https://example.com/blog/2012/02?x#y");

    // An optional group that takes no part is absent, not empty.
    auto shorter = pattern.exec(PatternInit{.pathname = "/blog/2012"});
    ASSERT_TRUE(shorter && *shorter);
    EXPECT_EQ((*shorter)->pathname.groups.at("month"), std::nullopt);
    EXPECT_FALSE(must_create(PatternInit{.pathname = "/a"}).has_regexp_groups());
}

TEST(UrlPattern, MatchesStringsWithBaseInitsAndUrlRecords) {
    const UrlPattern pattern = must_create("https://example.com/docs/*");
    auto with_base = pattern.exec("docs/a", "https://example.com/");
    ASSERT_TRUE(with_base && *with_base);
    ASSERT_EQ((*with_base)->inputs.size(), 2U);
    EXPECT_EQ(std::get<std::string>((*with_base)->inputs[1]), "https://example.com/");

    // Init members are canonicalized before matching, as a URL parser would.
    EXPECT_TRUE(*pattern.test(
        PatternInit{.protocol = "HTTPS:", .hostname = "EXAMPLE.com", .pathname = "/docs/x y"}));
    auto url = keel::url::parse("https://example.com/docs/x");
    ASSERT_TRUE(url);
    EXPECT_TRUE(*pattern.test(*url));
    auto from_record = pattern.exec(*url);
    ASSERT_TRUE(from_record && *from_record);
    EXPECT_EQ(std::get<std::string>((*from_record)->inputs[0]), "https://example.com/docs/x");

    // What does not parse or canonicalize is no match, not an error.
    EXPECT_FALSE(*pattern.test("not a url"));
    EXPECT_FALSE(*pattern.test("docs/a", "not a base"));
    EXPECT_FALSE(*pattern.test(PatternInit{.hostname = "exa mple.com"}));
}

TEST(UrlPattern, GroupsMatchWholeCodePointsOfARecordsUtf8) {
    // URL parsing percent-encodes, but a record built field by field can hold raw UTF-8.
    auto url = keel::url::parse("https://example.com/");
    ASSERT_TRUE(url);
    const UrlPattern pattern = must_create(PatternInit{.pathname = "/:a:b"});
    url->set_path({"\u00e9"});
    EXPECT_FALSE(*pattern.test(*url)); // one code point cannot fill two groups
    url->set_path({"\u00e9z"});
    auto result = pattern.exec(*url);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->pathname.groups.at("a"), "\u00e9");
    EXPECT_EQ((*result)->pathname.groups.at("b"), "z");
}

TEST(UrlPattern, IgnoreCaseAppliesToPathnameSearchAndHash) {
    const PatternInit init{.protocol = "https",
                           .hostname = "example.com",
                           .pathname = "/Docs/:page",
                           .search = "Q=*",
                           .hash = "Top"};
    const UrlPattern insensitive = must_create(init, {.ignore_case = true});
    EXPECT_TRUE(matches(insensitive, "https://example.com/docs/intro?q=1#top"));
    EXPECT_FALSE(matches(insensitive, "https://EXAMPLE.com/docs/intro?q=1#tops"));
    const UrlPattern sensitive = must_create(init);
    EXPECT_FALSE(matches(sensitive, "https://example.com/docs/intro?Q=1#Top"));
    EXPECT_TRUE(matches(sensitive, "https://example.com/Docs/intro?Q=1#Top"));
}

TEST(UrlPattern, FailuresAreValues) {
    struct Bad {
        PatternInit init;
        PatternError::Kind kind;
    };
    const Bad bad[] = {
        {{.pathname = "/:a/:a"}, PatternError::Kind::invalid},
        {{.pathname = "/(\\m)"}, PatternError::Kind::invalid},
        {{.protocol = "ht tp"}, PatternError::Kind::invalid},
        {{.hostname = "exa mple"}, PatternError::Kind::invalid},
        {{.port = "99999"}, PatternError::Kind::invalid},
        {{.pathname = "/foo", .base_url = "not a url"}, PatternError::Kind::invalid},
        {{.pathname = "/((?<=a)b)"}, PatternError::Kind::unsupported},
        {{.pathname = "/(a{2000})"}, PatternError::Kind::unsupported},
    };
    for (const Bad& b : bad) {
        auto pattern = UrlPattern::create(b.init);
        ASSERT_FALSE(pattern);
        EXPECT_EQ(pattern.error().kind, b.kind) << pattern.error().message;
        EXPECT_FALSE(pattern.error().message.empty());
    }
    auto relative = UrlPattern::create("/foo");
    ASSERT_FALSE(relative);
    EXPECT_EQ(relative.error().kind, PatternError::Kind::invalid);
}

TEST(UrlPattern, IllFormedUtf8ReadsAsReplacementCharacters) {
    const UrlPattern pattern = must_create(PatternInit{.pathname = "/a\xff"});
    EXPECT_EQ(pattern.pathname(), "/a%EF%BF%BD");
    EXPECT_TRUE(*pattern.test(PatternInit{.pathname = "/a\xc0"}));
}

TEST(UrlPattern, LongInputs) {
    using keel::url::pattern::max_expression_input;
    // Fixed text and trailing wildcards match directly, whatever the length.
    const std::string huge(200000, 'a');
    EXPECT_TRUE(*must_create(PatternInit{.pathname = "/files/*"})
                     .test(PatternInit{.pathname = "/files/" + huge}));
    // Others go through std::regex, on a helper thread with room for long input.
    const UrlPattern named = must_create(PatternInit{.pathname = "/:id"});
    const std::string longest(max_expression_input - 1, 'a');
    auto result = named.exec(PatternInit{.pathname = "/" + longest});
    ASSERT_TRUE(result && *result) << (result ? "" : result.error().message);
    EXPECT_EQ((*result)->pathname.groups.at("id"), longest);
    // The same for UTF-8 beyond ASCII, whose expression needs more stack per byte.
    auto record = keel::url::parse("https://example.com/");
    ASSERT_TRUE(record);
    std::string accents;
    while (accents.size() + 2 < max_expression_input) {
        accents += "\u00e9";
    }
    record->set_path({accents});
    auto utf8 = named.exec(*record);
    ASSERT_TRUE(utf8 && *utf8) << (utf8 ? "" : utf8.error().message);
    EXPECT_EQ((*utf8)->pathname.groups.at("id"), accents);
    auto too_long = named.test(PatternInit{.pathname = "/" + huge});
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, PatternError::Kind::unsupported);
}

TEST(UrlPattern, NestedWildcardsDoNotBacktrackExponentially) {
    // "**" and "/**" nest repeats; on a failing input a backtracking matcher would try every
    // split of the text. They are matched as the single wildcard they equal.
    const std::string long_path(1000, 'a');
    for (const char* pathname : {"/**)", "/**/z", "/x{a}*:rest*"}) {
        SCOPED_TRACE(pathname);
        const UrlPattern pattern = must_create(PatternInit{.pathname = pathname});
        auto result = pattern.test(PatternInit{.pathname = "/" + long_path + "/b/c/d/e/f/g/h/i"});
        ASSERT_TRUE(result) << result.error().message;
        EXPECT_FALSE(*result);
    }
    auto match =
        must_create(PatternInit{.pathname = "/**/z"}).exec(PatternInit{.pathname = "/a/b/z"});
    ASSERT_TRUE(match && *match);
    EXPECT_EQ((*match)->pathname.groups.at("0"), "a/b");
}

TEST(UrlPattern, RunawayBacktrackingIsAnErrorNotAHang) {
    // Exponential in JavaScript as well; the matcher gives up instead.
    const UrlPattern pattern = must_create(PatternInit{.pathname = "/((?:a|a)*)b"});
    EXPECT_TRUE(*pattern.test(PatternInit{.pathname = "/aaab"}));
    auto result = pattern.test(PatternInit{.pathname = "/" + std::string(60, 'a') + "c"});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, PatternError::Kind::unsupported);
}

TEST(UrlPattern, CopiesShareTheCompiledPattern) {
    const UrlPattern original = must_create("https://example.com/:x");
    const UrlPattern copy = original; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.pathname(), "/:x");
    EXPECT_TRUE(matches(copy, "https://example.com/y"));
}

} // namespace
