// The constructor-string parser reports exactly the components a pattern text names.
#include "keel/url/pattern/url_pattern.h"

#include <gtest/gtest.h>

namespace {

using keel::url::parse_constructor_string;
using keel::url::PatternInit;

struct Case {
    const char* text;
    PatternInit expected;
};

std::string describe(const PatternInit& init) {
    std::string out;
    const auto add = [&](const char* name, const std::optional<std::string>& value) {
        out += std::string(name) + "=" + (value ? "\"" + *value + "\"" : "absent") + " ";
    };
    add("protocol", init.protocol);
    add("username", init.username);
    add("password", init.password);
    add("hostname", init.hostname);
    add("port", init.port);
    add("pathname", init.pathname);
    add("search", init.search);
    add("hash", init.hash);
    return out;
}

TEST(ConstructorString, NamesOnlyTheComponentsTheTextGives) {
    const Case cases[] = {
        // A host without a port means the default port: port is "" rather than absent.
        {"https://example.com/*",
         {.protocol = "https", .hostname = "example.com", .port = "", .pathname = "/*"}},
        {"https://example.com", {.protocol = "https", .hostname = "example.com", .port = ""}},
        {"https://example.com/",
         {.protocol = "https", .hostname = "example.com", .port = "", .pathname = "/"}},
        {"http://localhost:3000/*",
         {.protocol = "http", .hostname = "localhost", .port = "3000", .pathname = "/*"}},
        {"https://example.com:8080",
         {.protocol = "https", .hostname = "example.com", .port = "8080"}},
        {"https://user:1@example.com:8443/a?b#c",
         {.protocol = "https",
          .username = "user",
          .password = "1",
          .hostname = "example.com",
          .port = "8443",
          .pathname = "/a",
          .search = "b",
          .hash = "c"}},
        // ":pw" is a named group, so it stays in the username; "\\:" separates the password.
        {"https://user:pw@example.com",
         {.protocol = "https", .username = "user:pw", .hostname = "example.com", .port = ""}},
        {"https://user\\:pw@example.com",
         {.protocol = "https",
          .username = "user",
          .password = "pw",
          .hostname = "example.com",
          .port = ""}},
        // Earlier components that are skipped become empty.
        {"https://example.com#c",
         {.protocol = "https",
          .hostname = "example.com",
          .port = "",
          .pathname = "/",
          .search = "",
          .hash = "c"}},
        {"https://[::1]:8080/",
         {.protocol = "https", .hostname = "[::1]", .port = "8080", .pathname = "/"}},
        {"https://{sub.}?example.com/*",
         {.protocol = "https", .hostname = "{sub.}?example.com", .port = "", .pathname = "/*"}},
        {"http{s}?://example.com", {.protocol = "http{s}?", .hostname = "example.com", .port = ""}},
        // A scheme that is not special has an opaque path.
        {"mailto:*", {.protocol = "mailto", .hostname = "", .port = "", .pathname = "*"}},
        // ":text" is a named group, so this text has no protocol: it is a relative pathname.
        {"data:text/plain", {.pathname = "data:text/plain"}},
        // Relative texts start at the pathname, the search or the hash.
        {"/foo?bar#baz", {.pathname = "/foo", .search = "bar", .hash = "baz"}},
        {"?q", {.search = "q"}},
        {"#h", {.hash = "h"}},
        {"", {.pathname = ""}},
        // A "?" after a group is a modifier, not the start of the search.
        {"/:id?", {.pathname = "/:id?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto init = parse_constructor_string(c.text);
        ASSERT_TRUE(init) << init.error().message;
        EXPECT_EQ(describe(*init), describe(c.expected));
    }
}

TEST(ConstructorString, ProtocolThatCannotBeCompiledIsAnError) {
    auto init = parse_constructor_string("(\\m)://example.com");
    ASSERT_FALSE(init);
    EXPECT_EQ(init.error().kind, keel::url::PatternError::Kind::invalid);
}

} // namespace
