/*
 * Checks the UUID parser and formatter against one fixed sixteen-byte value. The accepted
 * spellings must all parse to those same bytes, and formatting the bytes must give the hyphenated
 * lower-case spelling back. Malformed strings must come back as an error result, while unusual
 * version and variant digits must not matter.
 */
#include "keel/url/uuid.h"

#include <gtest/gtest.h>

namespace {

// The bytes stand in text order: "123e4567" becomes 0x12, 0x3e, 0x45, 0x67, with no byte swapping
// in the first three groups.
const keel::url::Uuid expected = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                                  0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};

TEST(Uuid, AcceptsEveryTextForm) {
    const char* forms[] = {
        "123e4567-e89b-12d3-a456-426614174000",
        "123E4567-E89B-12D3-A456-426614174000",
        "123e4567e89b12d3a456426614174000",
        "123E4567E89B12D3A456426614174000",
        "{123e4567-e89b-12d3-a456-426614174000}",
        "urn:uuid:123e4567-e89b-12d3-a456-426614174000",
        "URN:UUID:123E4567-E89B-12D3-A456-426614174000",
    };
    for (const char* form : forms) {
        auto uuid = keel::url::parse_uuid(form);
        // The assertion ends the test at the first refused form, so the dereference below has a
        // value.
        ASSERT_TRUE(uuid.has_value()) << form << ": " << uuid.error();
        EXPECT_EQ(*uuid, expected) << form;
    }
}

TEST(Uuid, RefusesMalformedText) {
    const char* bad[] = {
        "",
        "123e4567-e89b-12d3-a456-42661417400",   // one digit missing
        "123e4567-e89b-12d3-a456-4266141740000", // one too many
        "123e4567e89b12d3a45642661417400",       // 31 digits
        "123e4567-e89b12d3-a456-426614174000-",  // hyphen moved
        "123e4567-e89b-12d3-a456-42661417400g",  // not hex
        "{123e4567e89b12d3a456426614174000}",    // braces need the hyphens
        "{123e4567-e89b-12d3-a456-426614174000", // unclosed brace
        "urn:uuid:123e4567e89b12d3a456426614174000",
        "uuid:123e4567-e89b-12d3-a456-426614174000",
        " 123e4567-e89b-12d3-a456-426614174000",
        "123e4567-e89b-12d3-a456-426614174000/",
    };
    for (const char* text : bad)
        EXPECT_FALSE(keel::url::parse_uuid(text).has_value()) << text;
}

// In the last text the third group starts with f and the fourth with 0, the digits that hold
// version and variant.
TEST(Uuid, IgnoresVersionAndVariant) {
    // Nil, max, and a version/variant combination no RFC defines.
    for (const char* text :
         {"00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff",
          "123e4567-e89b-f2d3-0456-426614174000"})
        EXPECT_TRUE(keel::url::parse_uuid(text).has_value()) << text;
}

TEST(Uuid, FormatsHyphenatedLowerCase) {
    EXPECT_EQ(keel::url::format(expected), "123e4567-e89b-12d3-a456-426614174000");
}

} // namespace
