// The ECMAScript-to-std::regex translation, run through std::regex: what it accepts, refuses,
// and how the result matches UTF-8 text compared with what ECMAScript gives on code points.
#include "keel/url/pattern/regexp.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>

namespace {

using keel::url::PatternError;
using keel::url::pattern::translate_regexp;

using Groups = std::vector<std::optional<std::string>>;

std::optional<Groups> run(const std::string& source, const std::string& input) {
    std::regex re;
    re.imbue(std::locale::classic());
    re.assign(source, std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_match(input, match, re)) {
        return std::nullopt;
    }
    Groups groups;
    for (std::size_t i = 1; i < match.size(); ++i) {
        groups.push_back(match[i].matched ? std::optional(match[i].str()) : std::nullopt);
    }
    return groups;
}

// Matches with the UTF-8 translation, and for ASCII input checks the ASCII one agrees.
std::optional<Groups> exec(const char* es, const std::string& input, bool ignore_case = false) {
    auto translated = translate_regexp(es, ignore_case);
    EXPECT_TRUE(translated) << es << ": " << translated.error().message;
    if (!translated) {
        return std::nullopt;
    }
    auto result = run(translated->source, input);
    const bool ascii = std::all_of(input.begin(), input.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        EXPECT_EQ(run(translated->ascii_source, input), result) << es << " on " << input;
    }
    return result;
}

const std::optional<Groups> no_match;

struct Case {
    const char* expression;
    std::string input;
    std::optional<Groups> expected;
    bool ignore_case = false;
};

TEST(Regexp, MatchesCodePointsOfUtf8Text) {
    const Case cases[] = {
        {"^([^\\/]+?)$", "caf\u00e9", Groups{"caf\u00e9"}},
        // One code point cannot feed two groups, however many bytes it has.
        {"^([^\\/]+?)([^\\/]+?)$", "\u00e9", no_match},
        {"^([^\\/]+?)([^\\/]+?)$", "\u00e9a", Groups{"\u00e9", "a"}},
        {"^(.)(.)$", "\U0001F600\u4E2D", Groups{"\U0001F600", "\u4E2D"}},
        {"^(.)$", "\n", no_match},
        {"^(.)$", "\u2028", no_match},
        {"^([^]+?)$", "\n\u2029", Groups{"\n\u2029"}},
        {"^(\\u{1F600}|\\uD83D\\uDE00)$", "\U0001F600", Groups{"\U0001F600"}},
        {"^[\\u00e0-\\u00ff]+$", "\u00e0\u00e9\u00ff", Groups{}},
        {"^[\\u00e0-\\u00ff]$", "\u0100", no_match},
        {"^\\s\\S$", "\u00A0x", Groups{}},
        {"^\\S$", "\uFEFF", no_match},
        {"^\\W\\D$", "\u00e9\u0663", Groups{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on " + c.input);
        EXPECT_EQ(exec(c.expression, c.input), c.expected);
    }
}

TEST(Regexp, ClassSetOperationsOfTheVFlag) {
    const Case cases[] = {
        {"^([[a-z]--a])$", "b", Groups{"b"}},   {"^([[a-z]--a])$", "a", no_match},
        {"^([\\d&&[0-1]])$", "1", Groups{"1"}}, {"^([\\d&&[0-1]])$", "2", no_match},
        {"^[\\w--\\d]+$", "ab_", Groups{}},     {"^[\\w--\\d]+$", "a1", no_match},
        {"^[^[a-c][x-z]]$", "d", Groups{}},     {"^[^[a-c][x-z]]$", "y", no_match},
        {"^[\\-\\&]+$", "-&", Groups{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on " + c.input);
        EXPECT_EQ(exec(c.expression, c.input), c.expected);
    }
}

TEST(Regexp, IgnoreCaseFoldsAsciiAndTheTwoLettersThatFoldToIt) {
    const Case cases[] = {
        {"^(abc)$", "AbC", Groups{"AbC"}, true}, {"^([a-c]+)$", "BcA", Groups{"BcA"}, true},
        {"^[^a]$", "A", no_match, true},         {"^k$", "\u212A", Groups{}, true},
        {"^\\u017F$", "S", Groups{}, true},      {"^\\w$", "\u212A", Groups{}, true},
        {"^(abc)$", "ABC", no_match, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on " + c.input);
        EXPECT_EQ(exec(c.expression, c.input, c.ignore_case), c.expected);
    }
}

TEST(Regexp, OptionalPartsThatCanMatchEmptyBehaveAsInEcmaScript) {
    // ECMAScript rejects an empty iteration of "?" or "*", leaving the group undefined;
    // std::regex alone would report an empty capture.
    const Case cases[] = {
        {"^(.*)?$", "", Groups{std::nullopt}},
        {"^(.*)?$", "ab", Groups{"ab"}},
        {"^(a*)?b$", "b", Groups{std::nullopt}},
        {"^(a*?)?$", "", Groups{std::nullopt}},
        {"^((?:.*)*)$", "ab", Groups{"ab"}},
        {"^(?:a|)*$", "aa", Groups{}},
        {"^(?:(?=a))*a$", "a", Groups{}},
        {"^(a?"
         "?)(a*)$",
         "aa", Groups{"", "aa"}}, // split: "??)" is a trigraph
        {"^(?:x(a*))?$", "x", Groups{""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " on " + c.input);
        EXPECT_EQ(exec(c.expression, c.input), c.expected);
    }
}

TEST(Regexp, InvalidSyntaxIsAnInvalidError) {
    for (const char* source :
         {"(\\m)",  "a{2,1}", "[a-]", "a{",   "a{1",     "*a",        "a**",      "^*",
          "(?=a)*", "]",      "}",    "[(]",  "\\-",     "\\c1",      "\\x4",     "\\u{110000}",
          "\\u12",  "(",      ")",    "(?x)", "[a&&&b]", "[a--b&&c]", "[a-z&&b]", "[b-a]",
          "[&&]",   "\\k<a>", "\\01", "[a",   "\\"}) {
        SCOPED_TRACE(source);
        auto translated = translate_regexp(source, false);
        ASSERT_FALSE(translated);
        EXPECT_EQ(translated.error().kind, PatternError::Kind::invalid);
    }
}

TEST(Regexp, ConstructsWithoutAFaithfulTranslationAreRefused) {
    std::string deep;
    for (int i = 0; i < 30; ++i) {
        deep += "(?:";
    }
    deep += "a";
    for (int i = 0; i < 30; ++i) {
        deep += ")";
    }
    for (const std::string& source :
         {std::string("(?<=a)b"), std::string("(?<n>a)"), std::string("(a)\\1"),
          std::string("\\p{L}"), std::string("[\\q{ab}]"), std::string("(?i:a)"),
          std::string("a{1001}"), std::string("(?:a*b*)*"), std::string("(?:(a*)b*)+"),
          std::string("(?:a{200}){200}"), deep}) {
        SCOPED_TRACE(source);
        auto translated = translate_regexp(source, false);
        ASSERT_FALSE(translated);
        EXPECT_EQ(translated.error().kind, PatternError::Kind::unsupported);
    }
}

TEST(Regexp, CountsCaptureGroups) {
    auto translated = translate_regexp("^(a)(?:b)((?:c)(d))$", false);
    ASSERT_TRUE(translated);
    EXPECT_EQ(translated->capture_count, 3U);
}

} // namespace
