// The origin gate over window labels and top-level page addresses.
#include "file_export/origin_gate.h"
#include "stand_in_window.h"

#include <brix/settings.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Held as a std::string because the table joins it to literals on both sides with +.
const std::string MAKER(brix::MAKER_HOST);

// Works on its own copy, so MAKER keeps its case. Only a to z are shifted; digits, dots and
// hyphens pass through, and the locale plays no part.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

struct Case {
    std::string label;
    std::optional<std::string> address; // none: the address cannot be obtained
    bool allowed;
};

TEST(AllowedOrigin, Table) {
    // The accepted rows vary what does not change the origin: path, query, fragment, user info,
    // letter case of the host, and port 443 written out or left empty after the colon. The refused
    // rows change the scheme, host or port, have no usable address, or have a label that is not
    // exactly "main". Port 443 does not rescue http, since the scheme has to match too.
    const Case cases[] = {
        {"main", "https://" + MAKER + "/", true},
        {"main", "https://" + MAKER, true},
        {"main", "https://" + MAKER + "/go/projects/42?tab=files&x=%20#section", true},
        {"main", "https://" + MAKER + "/#", true},
        {"main", "https://me:secret@" + MAKER + "/go", true},
        {"main", "https://" + MAKER + ":443/go", true},
        {"main", "https://" + MAKER + ":/go", true},
        {"main", "https://" + upper(MAKER) + "/go", true},
        {"main", "https://" + MAKER + ":8443/go", false},
        {"main", "https://" + MAKER + ":80/go", false},
        {"main", "http://" + MAKER + "/go", false},
        {"main", "http://" + MAKER + ":443/go", false},
        {"main", "wss://" + MAKER + "/", false},
        {"main", "https://sub." + MAKER + "/go", false},
        {"main", "https://" + MAKER + "./go", false},
        {"main", "https://x" + MAKER + "/go", false},
        {"main", "https://" + MAKER + ".evil.test/go", false},
        {"main", "https://127.0.0.1/go", false},
        {"main", "https://[::1]/go", false},
        {"main", "keel://localhost/index.html", false},
        {"main", "about:blank", false},
        {"main", "", false},
        {"main", "https://" + MAKER + ":99999/", false}, // does not parse
        {"main", std::nullopt, false},
        {"Main", "https://" + MAKER + "/", false},
        {"main ", "https://" + MAKER + "/", false},
        {"MAIN", "https://" + MAKER + "/", false},
        {"other", "https://" + MAKER + "/", false},
        {"", "https://" + MAKER + "/", false},
    };
    for (const auto& c : cases) {
        // An absent address is replaced by a text here, because the trace is built for every row,
        // including the one with std::nullopt.
        SCOPED_TRACE("label \"" + c.label + "\" at " + c.address.value_or("(no address)"));
        EXPECT_EQ(brix::allowed_origin(brix::test::window_at(c.label, c.address)), c.allowed);
    }
}

// Each call looks at the address of that moment: navigating away withdraws the permission.
TEST(AllowedOrigin, FollowsNavigation) {
    // One window object serves all three checks; navigate replaces the address it holds, so a
    // result remembered from the first check would fail the second.
    auto window = brix::test::window_at("main", "https://" + MAKER + "/go");
    EXPECT_TRUE(brix::allowed_origin(window));
    ASSERT_TRUE(window.navigate(*keel::url::parse("https://elsewhere.test/")));
    EXPECT_FALSE(brix::allowed_origin(window));
    ASSERT_TRUE(window.navigate(*keel::url::parse("https://" + MAKER + "/go")));
    EXPECT_TRUE(brix::allowed_origin(window));
}

} // namespace
