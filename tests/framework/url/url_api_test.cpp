// The URL API's setters: what each does with good input, and what it ignores.
#include "keel/url/url.h"

#include <gtest/gtest.h>

namespace {

using Setter = void (keel::url::Url::*)(std::string_view);

struct Case {
    const char* start;
    Setter setter;
    const char* value;
    const char* href; // after the call
};

using keel::url::Url;

const Case cases[] = {
    {"https://h/p", &Url::set_protocol, "http", "http://h/p"},
    {"https://h:80/p", &Url::set_protocol, "http:", "http://h/p"}, // port becomes default
    {"https://h/p", &Url::set_protocol, "foo", "https://h/p"},     // special to not special
    {"foo://h/p", &Url::set_protocol, "https", "foo://h/p"},       // and back
    {"https://u@h/", &Url::set_protocol, "file", "https://u@h/"},  // file cannot have users
    {"file:///x", &Url::set_protocol, "https", "file:///x"},       // empty host
    {"https://h/", &Url::set_protocol, "wss:junk", "wss://h/"},    // stops at ":"
    {"https://h/", &Url::set_username, "a b:@", "https://a%20b%3A%40@h/"},
    {"https://h/", &Url::set_password, "p:w", "https://:p%3Aw@h/"},
    {"file:///x", &Url::set_username, "u", "file:///x"}, // cannot have one
    {"mailto:a@b", &Url::set_password, "p", "mailto:a@b"},
    {"https://h:1/p", &Url::set_host, "Other.Example:2", "https://other.example:2/p"},
    {"https://h:1/p", &Url::set_host, "other", "https://other:1/p"}, // port stays
    {"https://h/p", &Url::set_host, "", "https://h/p"},              // special needs a host
    {"foo://u@h/p", &Url::set_host, "", "foo://u@h/p"},              // credentials need one
    {"foo://h/p", &Url::set_host, "", "foo:///p"},
    {"https://h/p", &Url::set_host, "a b", "https://h/p"},
    {"https://h/p", &Url::set_host, "x:bad", "https://x/p"}, // host kept, port refused
    {"mailto:a@b", &Url::set_host, "h", "mailto:a@b"},       // opaque path
    {"file://h/p", &Url::set_host, "localhost", "file:///p"},
    {"https://h:1/p", &Url::set_hostname, "other", "https://other:1/p"},
    {"https://h/p", &Url::set_hostname, "other:2", "https://h/p"}, // no port allowed
    {"https://h/p", &Url::set_port, "8080", "https://h:8080/p"},
    {"https://h:8080/p", &Url::set_port, "443", "https://h/p"},
    {"https://h:8080/p", &Url::set_port, "", "https://h/p"},
    {"https://h/p", &Url::set_port, "12ab", "https://h:12/p"}, // digits up to the first other
    {"https://h/p", &Url::set_port, "ab", "https://h/p"},
    {"https://h/p", &Url::set_port, "65536", "https://h/p"},
    {"file:///p", &Url::set_port, "1", "file:///p"},
    {"https://h/p?q#f", &Url::set_pathname, "a/../b c?#", "https://h/b%20c%3F%23?q#f"},
    {"foo://h/p", &Url::set_pathname, "x", "foo://h/x"},
    {"mailto:a@b", &Url::set_pathname, "x", "mailto:a@b"},
    {"https://h/p", &Url::set_search, "?a b#c", "https://h/p?a%20b%23c"},
    {"https://h/p?q", &Url::set_search, "", "https://h/p"},
    {"https://h/p", &Url::set_search, "?", "https://h/p?"},
    {"https://h/p", &Url::set_search, "'", "https://h/p?%27"}, // special-query set
    {"foo://h/p", &Url::set_search, "'", "foo://h/p?'"},
    {"https://h/p", &Url::set_hash, "#a b", "https://h/p#a%20b"},
    {"https://h/p#f", &Url::set_hash, "", "https://h/p"},
    {"https://h/p", &Url::set_hash, "#", "https://h/p#"},
    {"https://h/p", &Url::set_hash, "a\tb\n", "https://h/p#ab"}, // tabs and newlines go
};

TEST(UrlApi, Setters) {
    for (const auto& c : cases) {
        auto url = keel::url::parse(c.start);
        ASSERT_TRUE(url.has_value()) << c.start;
        ((*url).*(c.setter))(c.value);
        EXPECT_EQ(url->href(), c.href) << "start " << c.start << " value " << c.value;
    }
}

TEST(UrlApi, Getters) {
    const auto url = *keel::url::parse("https://u:p@[::1]:81/a?b#c");
    EXPECT_EQ(url.href(), "https://u:p@[::1]:81/a?b#c");
    EXPECT_EQ(url.protocol(), "https:");
    EXPECT_EQ(url.host_attr(), "[::1]:81");
    EXPECT_EQ(url.hostname(), "[::1]");
    EXPECT_EQ(url.port_attr(), "81");
    EXPECT_EQ(url.pathname(), "/a");
    EXPECT_EQ(url.search(), "?b");
    EXPECT_EQ(url.hash(), "#c");
    const auto bare = *keel::url::parse("https://h/?#");
    EXPECT_EQ(bare.search(), ""); // an empty query reads as ""
    EXPECT_EQ(bare.hash(), "");
    EXPECT_EQ(bare.href(), "https://h/?#");
}

TEST(UrlApi, HrefSetterFailsWithoutChange) {
    auto url = *keel::url::parse("https://h/p");
    EXPECT_FALSE(url.set_href("not a url"));
    EXPECT_EQ(url.href(), "https://h/p");
    EXPECT_TRUE(url.set_href("HTTP://Other/"));
    EXPECT_EQ(url.href(), "http://other/");
}

} // namespace
