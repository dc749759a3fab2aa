#include "keel/url/form_urlencoded.h"

#include <gtest/gtest.h>

namespace {

using keel::url::FormPairs;

struct Case {
    const char* input;
    FormPairs pairs;
};

const Case cases[] = {
    {"", {}},
    {"a=b", {{"a", "b"}}},
    {"&&a=b&&c=d&", {{"a", "b"}, {"c", "d"}}}, // empty pieces are skipped
    {"a=b=c", {{"a", "b=c"}}},                 // split at the first "="
    {"a", {{"a", ""}}},
    {"=x", {{"", "x"}}},
    {"=", {{"", ""}}},
    {"a+b=c+d%2B", {{"a b", "c d+"}}},   // "+" is a space, "%2B" a plus
    {"t%6Fken=abc", {{"token", "abc"}}}, // escapes in the name decode too
    {"token=&token=abc", {{"token", ""}, {"token", "abc"}}},
    {"%41%42=%e2%82%ac", {{"AB", "\xE2\x82\xAC"}}},      // either case of hex
    {"%zz=%", {{"%zz", "%"}}},                           // malformed escapes stay
    {"%FF=%C3", {{"\xEF\xBF\xBD", "\xEF\xBF\xBD"}}},     // invalid UTF-8 becomes U+FFFD
    {"v=\xC3\xA9\xFF", {{"v", "\xC3\xA9\xEF\xBF\xBD"}}}, // raw bytes are decoded the same way
    {"a=1;b=2", {{"a", "1;b=2"}}},                       // ";" is not a separator
};

TEST(FormUrlencoded, Parses) {
    for (const auto& c : cases)
        EXPECT_EQ(keel::url::parse_form_urlencoded(c.input), c.pairs) << c.input;
}

TEST(FormUrlencoded, SerializesWithTheFormSet) {
    EXPECT_EQ(keel::url::serialize_form_urlencoded({{"a b", "c+d&e"}, {"*-._", "~!'()"}}),
              "a+b=c%2Bd%26e&*-._=%7E%21%27%28%29");
    EXPECT_EQ(keel::url::serialize_form_urlencoded({{"\xE2\x82\xAC", ""}}), "%E2%82%AC=");
    EXPECT_EQ(keel::url::serialize_form_urlencoded({}), "");
}

} // namespace
