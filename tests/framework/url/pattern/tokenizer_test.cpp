#include "keel/url/pattern/tokenizer.h"

#include <gtest/gtest.h>

namespace {

using keel::url::pattern::Token;
using keel::url::pattern::tokenize;
using keel::url::pattern::TokenizePolicy;
using keel::url::pattern::TokenType;

using T = TokenType;

struct Expected {
    TokenType type;
    std::size_t index;
    const char* value;
};

void expect_tokens(const char* input, TokenizePolicy policy, std::vector<Expected> want) {
    SCOPED_TRACE(input);
    auto tokens = tokenize(input, policy);
    ASSERT_TRUE(tokens) << tokens.error().message;
    ASSERT_EQ(tokens->size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((*tokens)[i].type, want[i].type);
        EXPECT_EQ((*tokens)[i].index, want[i].index);
        EXPECT_EQ((*tokens)[i].value, want[i].value);
    }
}

TEST(Tokenizer, EveryTokenKind) {
    expect_tokens("/:id(\\d+)?*{x}\\.+", TokenizePolicy::strict,
                  {{T::character, 0, "/"},
                   {T::name, 1, "id"},
                   {T::regexp, 4, "\\d+"},
                   {T::other_modifier, 9, "?"},
                   {T::asterisk, 10, "*"},
                   {T::open, 11, "{"},
                   {T::character, 12, "x"},
                   {T::close, 13, "}"},
                   {T::escaped_char, 14, "."},
                   {T::other_modifier, 16, "+"},
                   {T::end, 17, ""}});
}

TEST(Tokenizer, NamesFollowIdentifierRules) {
    // Offsets are bytes; "é" takes two.
    expect_tokens(
        ":café-x", TokenizePolicy::strict,
        {{T::name, 0, "café"}, {T::character, 6, "-"}, {T::character, 7, "x"}, {T::end, 8, ""}});
    expect_tokens(":$a_1", TokenizePolicy::strict, {{T::name, 0, "$a_1"}, {T::end, 5, ""}});
    // A digit cannot start a name.
    expect_tokens(":1", TokenizePolicy::lenient,
                  {{T::invalid_char, 0, ":"}, {T::character, 1, "1"}, {T::end, 2, ""}});
}

TEST(Tokenizer, RegexpGroupsNestOnlyAsNonCapturing) {
    expect_tokens("((?:a|b)c)", TokenizePolicy::strict,
                  {{T::regexp, 0, "(?:a|b)c"}, {T::end, 10, ""}});
    expect_tokens("(a\\)b)", TokenizePolicy::strict, {{T::regexp, 0, "a\\)b"}, {T::end, 6, ""}});
}

TEST(Tokenizer, StrictPolicyRejectsMalformedTokens) {
    for (const char* input : {"\\", ":", "(", "()", "(?x)", "((a))", "(é)", "(a\\é)", "(a"}) {
        SCOPED_TRACE(input);
        auto tokens = tokenize(input, TokenizePolicy::strict);
        ASSERT_FALSE(tokens);
        EXPECT_EQ(tokens.error().kind, keel::url::PatternError::Kind::invalid);
    }
}

TEST(Tokenizer, LenientPolicyMarksMalformedTokens) {
    expect_tokens("a\\", TokenizePolicy::lenient,
                  {{T::character, 0, "a"}, {T::invalid_char, 1, "\\"}, {T::end, 2, ""}});
    // The bad group becomes one invalid "(" and tokenizing resumes after it.
    expect_tokens("(?x)", TokenizePolicy::lenient,
                  {{T::invalid_char, 0, "("},
                   {T::other_modifier, 1, "?"},
                   {T::character, 2, "x"},
                   {T::character, 3, ")"},
                   {T::end, 4, ""}});
}

} // namespace
