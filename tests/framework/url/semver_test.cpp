#include "keel/url/semver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using keel::url::SemVer;

TEST(SemVer, ParsesTheFields) {
    auto v = keel::url::parse_semver("0.4.2");
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(*v, (SemVer{0, 4, 2, "", ""}));

    auto full = keel::url::parse_semver("1.22.333-alpha.1-x.0+build.007.exp-1");
    ASSERT_TRUE(full.has_value()) << full.error();
    EXPECT_EQ(*full, (SemVer{1, 22, 333, "alpha.1-x.0", "build.007.exp-1"}));

    auto big = keel::url::parse_semver("18446744073709551615.0.0");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->major, 18446744073709551615u);
}

TEST(SemVer, RefusesWhatTheGrammarDoesNot) {
    const char* bad[] = {
        "",          "1",          "1.2",
        "1.2.3.4",   "01.2.3",     "1.02.3",
        "1.2.03",    "v1.2.3",     " 1.2.3",
        "1.2.3 ",    "1.2.3-",     "1.2.3+",
        "1.2.3-01",  "1.2.3-a..b", "1.2.3+a..b",
        "1.2.3-a_b", "1.2.3+é",    "-1.2.3",
        "1.-2.3",    "1.2.x",      "18446744073709551616.0.0",
        "1.2.3-+b",
    };
    for (const char* text : bad)
        EXPECT_FALSE(keel::url::parse_semver(text).has_value()) << text;
    // Leading zeros are allowed in build metadata and in alphanumeric pre-release identifiers.
    EXPECT_TRUE(keel::url::parse_semver("1.2.3-0a+001").has_value());
}

TEST(SemVer, FormatsBack) {
    for (const char* text :
         {"0.4.2", "1.0.0-rc.1", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85"})
        EXPECT_EQ(keel::url::format(*keel::url::parse_semver(text)), text);
}

TEST(SemVer, ComparesByPrecedence) {
    // SemVer 2.0.0 item 11's own chain, in increasing order.
    const std::vector<const char*> chain = {
        "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
        "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
        "1.0.0-rc.1",  "1.0.0",         "1.0.1",
        "1.1.0",       "2.0.0",         "10.0.0",
    };
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const auto a = *keel::url::parse_semver(chain[i]);
        const auto b = *keel::url::parse_semver(chain[i + 1]);
        EXPECT_EQ(keel::url::compare(a, b), std::strong_ordering::less)
            << chain[i] << " < " << chain[i + 1];
        EXPECT_EQ(keel::url::compare(b, a), std::strong_ordering::greater)
            << chain[i + 1] << " > " << chain[i];
    }
    const auto with_build = *keel::url::parse_semver("1.0.0+build.1");
    const auto without = *keel::url::parse_semver("1.0.0");
    EXPECT_EQ(keel::url::compare(with_build, without), std::strong_ordering::equal);
    EXPECT_NE(with_build, without); // identity still sees the build metadata
}

} // namespace
