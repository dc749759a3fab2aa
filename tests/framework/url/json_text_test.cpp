#include "json_text.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string input;
    std::string expected;
};

TEST(JsonText, ReplacesWhatJsonLibrariesRefuse) {
    const Case cases[] = {
        {R"({"input": "plain"})", R"({"input": "plain"})"},
        {R"("\ud800")", R"("\uFFFD")"},             // lone high surrogate
        {R"("\uDC00x")", R"("\uFFFDx")"},           // lone low surrogate
        {R"("\ud83d\ude00")", R"("\ud83d\ude00")"}, // a pair stays
        {R"("\ud83d\u0041")", R"("\uFFFD\u0041")"}, // high then not-low
        {R"("\\ud800")", R"("\\ud800")"},           // an escaped backslash
        {"\"a\xFF"
         "b\"",
         "\"a\xEF\xBF\xBD"
         "b\""},                                                          // invalid byte
        {"\"\xED\xA0\x80\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // UTF-8 surrogate
        {R"("\ud800)", R"("\uFFFD)"},                                     // cut short
        {R"("\u12)", R"("\u12)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keel::url::testing::to_valid_json_text(c.input), c.expected) << c.input;
}

} // namespace
