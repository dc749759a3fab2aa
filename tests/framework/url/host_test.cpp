#include "keel/url/host.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using keel::url::HostKind;

struct HostCase {
    const char* input;
    std::optional<const char*> domain_result; // parsed as the host of a special URL
    std::optional<const char*> opaque_result; // parsed as the host of a non-special URL
};

// The URL Standard's own parse-serialize examples (Hosts section), plus IPv4 number forms.
const HostCase host_cases[] = {
    {"EXAMPLE.COM", "example.com", "EXAMPLE.COM"},
    {"example%2Ecom", "example.com", "example%2Ecom"},
    {"fa\xC3\x9F.example", "xn--fa-hia.example", "fa%C3%9F.example"},
    {"0", "0.0.0.0", "0"},
    {"%30", "0.0.0.0", "%30"},
    {"0x", "0.0.0.0", "0x"},
    {"0xffffffff", "255.255.255.255", "0xffffffff"},
    {"[0:0::1]", "[::1]", "[::1]"},
    {"[0:0::1%5D", std::nullopt, std::nullopt},
    {"[0:0::%31]", std::nullopt, std::nullopt},
    {"09", std::nullopt, "09"},
    {"example.255", std::nullopt, "example.255"},
    {"example^example", std::nullopt, std::nullopt},
    {"0300.0250.0.1", "192.168.0.1", "0300.0250.0.1"},
    {"192.0x00A80001", "192.168.0.1", "192.0x00A80001"},
    {"4294967296", std::nullopt, "4294967296"},
    {"1.2.3.4.5", std::nullopt, "1.2.3.4.5"},
    {"1.256.3", std::nullopt, "1.256.3"},
    {"1.2.65535", "1.2.255.255", "1.2.65535"},
    {"127.0.0.1.", "127.0.0.1", "127.0.0.1."},
    {"exa mple", std::nullopt, std::nullopt},
    {"exa%25mple", std::nullopt, "exa%25mple"},
};

TEST(Host, ParsesAndSerializesAsTheStandardsExamples) {
    for (const auto& c : host_cases) {
        for (bool opaque : {false, true}) {
            const auto& want = opaque ? c.opaque_result : c.domain_result;
            auto host = keel::url::parse_host(c.input, opaque);
            if (!want) {
                EXPECT_FALSE(host.has_value()) << c.input << " opaque=" << opaque;
                continue;
            }
            ASSERT_TRUE(host.has_value())
                << c.input << " opaque=" << opaque << ": " << host.error();
            EXPECT_EQ(keel::url::serialize_host(*host), *want) << c.input << " opaque=" << opaque;
        }
    }
}

TEST(Host, KindsOfHost) {
    EXPECT_EQ(keel::url::parse_host("example.com", false)->kind, HostKind::domain);
    EXPECT_EQ(keel::url::parse_host("10.0.0.1", false)->kind, HostKind::ipv4);
    EXPECT_EQ(keel::url::parse_host("10.0.0.1", false)->ipv4, 0x0A000001u);
    EXPECT_EQ(keel::url::parse_host("[::1]", true)->kind, HostKind::ipv6);
    EXPECT_EQ(keel::url::parse_host("x", true)->kind, HostKind::opaque);
    EXPECT_EQ(keel::url::parse_host("", true)->kind, HostKind::empty);
}

struct Ipv6Case {
    const char* input;
    const char* serialized; // nullptr: refused
};

const Ipv6Case ipv6_cases[] = {
    {"0:0:0:0:0:0:0:0", "::"},
    {"1:0:0:0:0:0:0:0", "1::"},
    {"0:0:0:0:0:0:0:1", "::1"},
    {"0:f:0:0:f:f:0:0", "0:f::f:f:0:0"},    // the longest run of zeros is compressed
    {"1:0:0:2:0:0:3:4", "1::2:0:0:3:4"},    // the first of two equal runs
    {"1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"}, // a single zero piece stays
    {"::ffff:192.168.0.1", "::ffff:c0a8:1"},
    {"ABCD::EF01", "abcd::ef01"},
    {"1:2:3:4:5:6:7:8:9", nullptr},
    {"1::1::1", nullptr},
    {":1", nullptr},
    {"1:2:3:", nullptr},
    {"1:2:3", nullptr},
    {"::127.0.0.4000", nullptr},
    {"::127.00.0.1", nullptr},
    {"::127.0.0", nullptr},
    {"1:1:1:1:1:1:1:127.0.0.1", nullptr},
    {"12345::", nullptr},
};

TEST(Host, Ipv6CompressionAndEmbeddedIpv4) {
    for (const auto& c : ipv6_cases) {
        auto address = keel::url::parse_ipv6(c.input);
        if (c.serialized == nullptr) {
            EXPECT_FALSE(address.has_value()) << c.input;
            continue;
        }
        ASSERT_TRUE(address.has_value()) << c.input << ": " << address.error();
        EXPECT_EQ(keel::url::serialize_ipv6(*address), c.serialized) << c.input;
    }
}

TEST(Host, DomainToAsciiStrictAddsTheDnsRules) {
    EXPECT_EQ(*keel::url::domain_to_ascii("a..b", false), "a..b");
    EXPECT_FALSE(keel::url::domain_to_ascii("a..b", true).has_value());
    EXPECT_EQ(*keel::url::domain_to_ascii("-x", false), "-x");
    EXPECT_FALSE(keel::url::domain_to_ascii("-x", true).has_value());
    EXPECT_FALSE(keel::url::domain_to_ascii("a_b", true).has_value());
    EXPECT_EQ(*keel::url::domain_to_ascii("a_b", false), "a_b");
}

} // namespace
