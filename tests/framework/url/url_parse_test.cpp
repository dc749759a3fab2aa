// The record the parser builds, for the things callers read from it; the WPT run covers the
// serialized forms at large.
#include "keel/url/url.h"

#include <gtest/gtest.h>

namespace {

using keel::url::HostKind;
using keel::url::State;
using keel::url::Url;

Url must_parse(std::string_view text) {
    auto url = keel::url::parse(text);
    EXPECT_TRUE(url.has_value()) << text << ": " << (url ? "" : url.error());
    return url ? *url : Url{};
}

TEST(UrlParse, RecordFieldsOfAnAbsoluteUrl) {
    const auto url = must_parse("HTTPS://User:P%61ss@Storage.Example:443/a/./b/../c%2f d?x=1#");
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.username(), "User");
    EXPECT_EQ(url.password(), "P%61ss"); // existing escapes are kept, not decoded
    ASSERT_TRUE(url.host().has_value());
    EXPECT_EQ(url.host()->kind, HostKind::domain);
    EXPECT_EQ(url.host()->name, "storage.example");
    EXPECT_EQ(url.port(), std::nullopt); // the default port is dropped
    EXPECT_FALSE(url.has_opaque_path());
    EXPECT_EQ(url.path(), (std::vector<std::string>{"a", "c%2f%20d"}));
    EXPECT_EQ(url.query(), "x=1");
    EXPECT_EQ(url.fragment(), ""); // a bare "#" is an empty fragment, not none
    EXPECT_TRUE(url.includes_credentials());
}

TEST(UrlParse, AbsentPartsAreNull) {
    const auto url = must_parse("https://h.example:8443");
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.path(), (std::vector<std::string>{""}));
    EXPECT_FALSE(url.query().has_value());
    EXPECT_FALSE(url.fragment().has_value());
    EXPECT_EQ(url.password(), "");
    EXPECT_FALSE(url.includes_credentials());
}

TEST(UrlParse, DotSegmentsResolveBeforeAnyoneReadsThePath) {
    EXPECT_EQ(must_parse("https://h/x/../storage/v1/%2e%2E/v1/./o").pathname(), "/storage/v1/o");
    EXPECT_EQ(must_parse("https://h/../../a").pathname(), "/a");
    EXPECT_EQ(must_parse("https://h/a/..").pathname(), "/");
    EXPECT_EQ(must_parse("https://h/{a}").pathname(), "/%7Ba%7D"); // braces are percent-encoded
}

TEST(UrlParse, OpaquePathsAndNonSpecialHosts) {
    const auto mail = must_parse("mailto:Someone@Example.com?subject=Hi");
    EXPECT_TRUE(mail.has_opaque_path());
    EXPECT_EQ(mail.path(), (std::vector<std::string>{"Someone@Example.com"}));
    EXPECT_FALSE(mail.host().has_value());

    const auto git = must_parse("git://Host.Example/repo");
    ASSERT_TRUE(git.host().has_value());
    EXPECT_EQ(git.host()->kind, HostKind::opaque);
    EXPECT_EQ(git.host()->name, "Host.Example"); // opaque hosts keep their case

    const auto file = must_parse("file://localhost/etc/hosts");
    ASSERT_TRUE(file.host().has_value());
    EXPECT_EQ(file.host()->kind, HostKind::empty);
}

TEST(UrlParse, Failures) {
    for (const char* bad : {"", "relative/path", "https://", "https://exa mple.org/",
                            "https://example.com:65536/", "https://example.com:8o/", "http://[::1/",
                            "https://user@/", "http://1.2.3.4.5/", "https://%zz/"})
        EXPECT_FALSE(keel::url::parse(bad).has_value()) << bad;
}

TEST(UrlParse, WithABase) {
    auto url = keel::url::parse("../c?y", "https://h.example/a/b/index.html?x#f");
    ASSERT_TRUE(url.has_value()) << url.error();
    EXPECT_EQ(url->href(), "https://h.example/a/c?y");
    EXPECT_FALSE(keel::url::parse("x", "not a url").has_value());  // a base that does not parse
    EXPECT_FALSE(keel::url::parse("x", "mailto:a@b").has_value()); // a base with an opaque path
    EXPECT_EQ(keel::url::parse("#top", "mailto:a@b")->href(), "mailto:a@b#top");
}

TEST(UrlParse, InvalidUtf8ReadsAsReplacementCharacters) {
    // One U+FFFD per maximal invalid subsequence, percent-encoded where it lands.
    EXPECT_EQ(must_parse("https://h/\xFF\xC3").pathname(), "/%EF%BF%BD%EF%BF%BD");
    EXPECT_EQ(must_parse("https://h/?\xE2\x82").search(), "?%EF%BF%BD");
    EXPECT_EQ(must_parse("https://h/#\xED\xA0\x80").hash(), "#%EF%BF%BD%EF%BF%BD%EF%BF%BD");
    EXPECT_FALSE(keel::url::parse("https://h\xFF/").has_value()); // U+FFFD is no valid domain
}

TEST(UrlParse, OriginTupleOrOpaque) {
    const auto origin = must_parse("https://EXAMPLE.com:8443/x").origin();
    EXPECT_FALSE(origin.is_opaque());
    EXPECT_EQ(origin.serialize(), "https://example.com:8443");
    EXPECT_EQ(origin, must_parse("https://example.com:8443/other?q").origin());
    EXPECT_NE(origin, must_parse("http://example.com:8443/").origin());
    EXPECT_EQ(must_parse("blob:https://a.example/uuid").origin().serialize(), "https://a.example");

    const auto opaque = must_parse("data:text/plain,x").origin();
    EXPECT_TRUE(opaque.is_opaque());
    EXPECT_EQ(opaque.serialize(), "null");
    EXPECT_EQ(opaque, opaque);                                   // the same origin as itself
    EXPECT_NE(opaque, must_parse("data:text/plain,x").origin()); // but not as a new one
}

// The way URL Pattern canonicalizes components: a fresh record, a state override.
TEST(UrlParse, StateOverrideOnAFreshRecord) {
    Url dummy;
    ASSERT_TRUE(keel::url::basic_parse("HTTP+X:", nullptr, dummy, State::scheme_start));
    EXPECT_EQ(dummy.scheme(), "http+x");
    Url bad_scheme;
    EXPECT_FALSE(keel::url::basic_parse("1x:", nullptr, bad_scheme, State::scheme_start));

    Url host;
    ASSERT_TRUE(keel::url::basic_parse("EXAMPLE.com", nullptr, host, State::hostname));
    EXPECT_EQ(host.hostname(), "EXAMPLE.com"); // a fresh record is not special: opaque host
    Url special_host;
    special_host.set_scheme("https");
    ASSERT_TRUE(keel::url::basic_parse("EXAMPLE.com", nullptr, special_host, State::hostname));
    EXPECT_EQ(special_host.hostname(), "example.com");
    EXPECT_FALSE(keel::url::basic_parse("a:1", nullptr, special_host, State::hostname));

    Url port;
    port.set_scheme("https");
    ASSERT_TRUE(keel::url::basic_parse("443", nullptr, port, State::port));
    EXPECT_EQ(port.port(), std::nullopt); // the scheme's default
    ASSERT_TRUE(keel::url::basic_parse("8080", nullptr, port, State::port));
    EXPECT_EQ(port.port(), 8080);
    EXPECT_FALSE(keel::url::basic_parse("x", nullptr, port, State::port));
    EXPECT_FALSE(keel::url::basic_parse("65536", nullptr, port, State::port));

    Url path;
    path.set_scheme("https");
    ASSERT_TRUE(keel::url::basic_parse("/a/../b c", nullptr, path, State::path_start));
    EXPECT_EQ(path.pathname(), "/b%20c");

    Url opaque;
    opaque.set_opaque_path("");
    ASSERT_TRUE(keel::url::basic_parse("a b\x01", nullptr, opaque, State::opaque_path));
    EXPECT_EQ(opaque.pathname(), "a b%01");

    Url query;
    query.set_query("");
    ASSERT_TRUE(keel::url::basic_parse("a b#c", nullptr, query, State::query));
    EXPECT_EQ(query.query(), "a%20b%23c");

    Url fragment;
    fragment.set_fragment("");
    ASSERT_TRUE(keel::url::basic_parse("a b`", nullptr, fragment, State::fragment));
    EXPECT_EQ(fragment.fragment(), "a%20b%60");

    Url user;
    keel::url::set_the_username(user, "a:b@c");
    keel::url::set_the_password(user, "p/w");
    EXPECT_EQ(user.username(), "a%3Ab%40c");
    EXPECT_EQ(user.password(), "p%2Fw");
}

TEST(UrlParse, PercentEncodeSets) {
    using keel::url::EncodeSet;
    const std::string all = " \"#<>`'?^{}/:;=@[\\]|$%&+,!()~*-._\xC3\xA9";
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::c0_control),
              " \"#<>`'?^{}/:;=@[\\]|$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::fragment),
              "%20%22#%3C%3E%60'?^{}/:;=@[\\]|$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::query),
              "%20%22%23%3C%3E`'?^{}/:;=@[\\]|$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::special_query),
              "%20%22%23%3C%3E`%27?^{}/:;=@[\\]|$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::path),
              "%20%22%23%3C%3E%60'%3F%5E%7B%7D/:;=@[\\]|$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::userinfo),
              "%20%22%23%3C%3E%60'%3F%5E%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%7C$%&+,!()~*-._%C3%A9");
    EXPECT_EQ(
        keel::url::utf8_percent_encode(all, EncodeSet::component),
        "%20%22%23%3C%3E%60'%3F%5E%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%7C%24%25%26%2B%2C!()~*-._%C3%A9");
    EXPECT_EQ(keel::url::utf8_percent_encode(all, EncodeSet::form_urlencoded, true),
              "+%22%23%3C%3E%60%27%3F%5E%7B%7D%2F%3A%3B%3D%40%5B%5C%5D%7C%24%25%26%2B%2C%21%28%29%"
              "7E*-._%C3%A9");
    EXPECT_EQ(keel::url::percent_decode("%25%s%1G%41%e2%82%AC"), "%%s%1GA\xE2\x82\xAC");
    EXPECT_EQ(keel::url::utf8_lossy("a\xF0\x9F\x98"), "a\xEF\xBF\xBD");
}

} // namespace
