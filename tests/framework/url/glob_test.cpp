#include "keel/url/glob.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool matches;
};

const Case cases[] = {
    // Window labels: no wildcard means the exact label, case-sensitive.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main ", false},
    {"main", "mainx", false},
    {"main", "", false},
    // URL-opener scopes: "*" runs over "/" too; the prefix is case-sensitive.
    {"https://*", "https://x", true},
    {"https://*", "HTTPS://x", false},
    {"https://*", "file:///x", false},
    {"https://*", "https://", true},
    {"https://*", "https://a/b/c?d#e", true},
    {"http://*", "https://x", false},
    {"mailto:*", "mailto:a@b.example", true},
    {"mailto:*", "MAILTO:a@b.example", false},
    {"tel:*", "tel:+1-555", true},
    {"tel:*", "https://x", false},
    // "?" is one code point, not one byte.
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"a?c",
     "a\xC3\xA9"
     "c",
     true},
    {"?", "\xF0\x9F\x98\x80", true},
    // Classes.
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[a-c]x", "bx", true},
    {"[!a-c]x", "bx", false},
    {"[^a-c]x", "dx", true},
    {"[]]", "]", true},
    {"[!]]", "a", true},
    {"[a-]", "-", true},
    {"[*]", "*", true},
    {"[*]", "x", false},
    {"[", "[", true}, // unterminated: an ordinary character
    {"a[b", "a[b", true},
    // Backtracking over several stars.
    {"*a*b*c", "xxaxxbxxc", true},
    {"*a*b*c", "xxaxxcxxb", false},
    {"**", "", true},
    {"*.example.com", "a.b.example.com", true},
    {"*.example.com", "example.com", false},
};

TEST(Glob, MatchesWithDefaultOptions) {
    for (const auto& c : cases)
        EXPECT_EQ(keel::url::glob_match(c.pattern, c.text), c.matches)
            << "pattern " << c.pattern << " text " << c.text;
}

} // namespace

namespace {

// The URL opener's four scopes against the three URLs that tell them apart: only a lower-case
// "https:" prefix passes.
TEST(Glob, OpenerScopes) {
    const char* scopes[] = {"mailto:*", "tel:*", "http://*", "https://*"};
    const struct {
        const char* url;
        const char* admitted_by; // the one scope that matches, or nullptr
    } urls[] = {{"https://x", "https://*"}, {"HTTPS://x", nullptr}, {"file:///x", nullptr}};
    for (const auto& u : urls)
        for (const char* scope : scopes)
            EXPECT_EQ(keel::url::glob_match(scope, u.url),
                      u.admitted_by != nullptr && std::string_view(scope) == u.admitted_by)
                << scope << " vs " << u.url;
}

} // namespace
