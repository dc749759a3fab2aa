/*
 * Pins down which URLs a compiled remote pattern admits and which pattern texts are refused. Each
 * table row is compiled afresh with RemotePattern::compile, then matched against one URL. Matching
 * is by URL component, so scheme, host and port must agree before path, query and fragment matter.
 * Text that fails to compile must give a non-empty error, and a copied pattern must match as its
 * source does.
 */
#include <keel/acl/remote_pattern.h>

#include <gtest/gtest.h>

namespace {

// A pattern for https without a port means the default one: a URL with :443 matches because URL
// parsing drops the default port, while :8443 does not. Hosts compare after lower-casing, but a
// subdomain or a trailing dot makes a different host. A part that is spelled out still binds:
// "/app?mode=a" admits any fragment but not mode=b.
TEST(RemotePattern, AnOriginPatternAdmitsAnyPathQueryAndFragmentOfThatOrigin) {
    const struct {
        const char* pattern;
        const char* url;
        bool matches;
    } rows[] = {
        {"https://example.com/*", "https://example.com/", true},
        {"https://example.com/*", "https://example.com", true},
        {"https://example.com/*", "https://example.com/a/b?c=d&e#f", true},
        {"https://example.com/*", "https://example.com/?#", true},
        {"https://example.com/*", "https://example.com:443/", true},
        {"https://example.com/*", "https://EXAMPLE.com/", true},
        {"https://example.com/*", "https://user:pw@example.com/", true},
        {"https://example.com/*", "https://example.com:8443/", false},
        {"https://example.com/*", "http://example.com/", false},
        {"https://example.com/*", "https://sub.example.com/", false},
        {"https://example.com/*", "https://example.com./", false},
        {"https://example.com/*", "https://example.com.evil/", false},
        {"https://example.com/*", "wss://example.com/", false},
        // The three changes: missing or "/" pathname, empty search and hash.
        {"https://example.com", "https://example.com/deep/path?q#h", true},
        {"https://example.com/", "https://example.com/deep/path", true},
        {"https://example.com/app?#", "https://example.com/app?q=1#h", true},
        {"https://example.com/app?#", "https://example.com/other", false},
        {"https://example.com/app/*", "https://example.com/app/x?q=1#top", true},
        {"https://example.com/app/*", "https://example.com/other", false},
        {"https://example.com/app?mode=a", "https://example.com/app?mode=a#h", true},
        {"https://example.com/app?mode=a", "https://example.com/app?mode=b", false},
        {"https://example.com/app?mode=a", "https://example.com/app/x?mode=a", false},
        {"https://example.com/*#top", "https://example.com/x?q#top", true},
        {"https://example.com/*#top", "https://example.com/x#end", false},
        // Ports.
        {"http://localhost/*", "http://localhost/", true},
        {"http://localhost/*", "http://localhost:80/x", true},
        {"http://localhost/*", "http://localhost:3000/", false},
        {"http://localhost:3000/*", "http://localhost:3000/a?b#c", true},
        {"http://localhost:3000/*", "http://localhost:3001/", false},
        {"http://localhost:3000/*", "http://127.0.0.1:3000/", false},
        {"http://localhost:3000/*", "https://localhost:3000/", false},
        // Input that does not parse as a URL matches nothing.
        {"https://example.com/*", "", false},
        {"https://example.com/*", "example.com", false},
        {"https://example.com/*", "https://exa mple.com/", false},
        {"https://example.com/*", "null", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.url);
        const auto pattern = keel::acl::RemotePattern::compile(row.pattern);
        ASSERT_TRUE(pattern.has_value()) << pattern.error();
        EXPECT_EQ(pattern->text(), row.pattern);
        EXPECT_EQ(pattern->matches(row.url), row.matches);
    }
}

// Covers empty text, patterns with no scheme to stand on, an unclosed group, a space in the host,
// an unclosed IPv6 bracket, and port 99999, which is above the limit of 65535.
TEST(RemotePattern, TextThatIsNoUrlPatternFailsToCompile) {
    for (const char* text :
         {"", "/relative/*", "example.com/*", "https://example.com/(a", "https://exa mple.com/*",
          "https://[::1/*", "https://example.com:99999/*"}) {
        SCOPED_TRACE(text);
        const auto pattern = keel::acl::RemotePattern::compile(text);
        ASSERT_FALSE(pattern.has_value());
        EXPECT_FALSE(pattern.error().empty());
    }
}

// Both a hit and a miss are checked, so a copy that admits everything or nothing would fail.
TEST(RemotePattern, CopiesMatchAlike) {
    const auto pattern = keel::acl::RemotePattern::compile("https://example.com/*");
    ASSERT_TRUE(pattern.has_value());
    const keel::acl::RemotePattern copy = *pattern;
    EXPECT_TRUE(copy.matches("https://example.com/x"));
    EXPECT_FALSE(copy.matches("https://example.org/x"));
}

} // namespace
