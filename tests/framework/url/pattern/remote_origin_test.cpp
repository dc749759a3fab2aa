// Remote-origin patterns as the permission check builds them: the pattern text's components,
// with a missing or empty search and hash and a missing, empty or "/" pathname made "*", so
// that only scheme, host and port decide.
#include "keel/url/pattern/url_pattern.h"

#include <gtest/gtest.h>

namespace {

using keel::url::PatternResult;
using keel::url::UrlPattern;

PatternResult<UrlPattern> remote_origin_pattern(std::string_view text) {
    auto init = keel::url::parse_constructor_string(text);
    if (!init) {
        return keel::fail(std::move(init.error()));
    }
    const auto wildcard_if = [](std::optional<std::string>& part, bool condition) {
        if (condition) {
            part = "*";
        }
    };
    wildcard_if(init->search, !init->search || init->search->empty());
    wildcard_if(init->hash, !init->hash || init->hash->empty());
    wildcard_if(init->pathname,
                !init->pathname || init->pathname->empty() || *init->pathname == "/");
    return UrlPattern::create(*init);
}

struct Case {
    const char* pattern;
    std::vector<const char*> admitted;
    std::vector<const char*> refused;
};

TEST(RemoteOriginPattern, OnlySchemeHostAndPortDecide) {
    const Case cases[] = {
        {"https://brix.example/*",
         {"https://brix.example/", "https://brix.example:443/", "https://brix.example",
          "https://BRIX.example/", "https://brix.example/a/b?q=1&r=*#frag",
          "https://user:secret@brix.example/x"},
         {"https://brix.example:8443/", "https://brix.example:80/", "http://brix.example/",
          "https://sub.brix.example/", "https://brix.example.evil/", "https://evilbrix.example/",
          "wss://brix.example/", "https://xn--brix-.example/"}},
        {"http://localhost/*",
         {"http://localhost/", "http://localhost:80/", "http://localhost/any/path?x#y"},
         {"http://localhost:3000/", "https://localhost/", "http://127.0.0.1/",
          "http://localhost.example/"}},
        {"http://localhost:3000/*",
         {"http://localhost:3000/", "http://localhost:3000/app/index.html?v=2#top"},
         {"http://localhost:3001/", "http://localhost:5173/", "http://localhost/",
          "http://127.0.0.1:3000/", "https://localhost:3000/", "http://[::1]:3000/"}},
        {"http://localhost:3001/*",
         {"http://localhost:3001/", "http://localhost:3001/x"},
         {"http://localhost:3000/", "http://localhost:5173/", "http://127.0.0.1:3001/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        auto pattern = remote_origin_pattern(c.pattern);
        ASSERT_TRUE(pattern) << pattern.error().message;
        for (const char* url : c.admitted) {
            auto result = pattern->test(url);
            ASSERT_TRUE(result) << result.error().message;
            EXPECT_TRUE(*result) << url;
        }
        for (const char* url : c.refused) {
            auto result = pattern->test(url);
            ASSERT_TRUE(result) << result.error().message;
            EXPECT_FALSE(*result) << url;
        }
    }
}

TEST(RemoteOriginPattern, AllComponentsButSchemeHostAndPortAreWildcards) {
    for (const char* text :
         {"https://brix.example/*", "https://brix.example/", "https://brix.example"}) {
        SCOPED_TRACE(text);
        auto pattern = remote_origin_pattern(text);
        ASSERT_TRUE(pattern) << pattern.error().message;
        EXPECT_EQ(pattern->protocol(), "https");
        EXPECT_EQ(pattern->hostname(), "brix.example");
        EXPECT_EQ(pattern->port(), "");
        EXPECT_EQ(pattern->username(), "*");
        EXPECT_EQ(pattern->password(), "*");
        EXPECT_EQ(pattern->search(), "*");
        EXPECT_EQ(pattern->hash(), "*");
        EXPECT_TRUE(pattern->pathname() == "*" || pattern->pathname() == "/*");
    }
    // The calling page's origin with path "/", as the framework's transport gives it.
    auto pattern = remote_origin_pattern("http://localhost:3000/*");
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(*pattern->test("http://localhost:3000/"));
}

} // namespace
