// The Web Platform Tests' URL data, run against the parser directly: every case of
// urltestdata.json and toascii.json. The data folder comes from KEEL_WPT_DIR.
#include "json_text.h"

#include "keel/url/form_urlencoded.h"
#include "keel/url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Gives nothing when the variable is unset, the file cannot be opened or its text does not parse.
// The callers treat the three alike and skip, so a damaged data file shows up as a skipped test
// rather than a failed one.
std::optional<json> load_wpt(const char* name) {
    const char* dir = std::getenv("KEEL_WPT_DIR");
    if (dir == nullptr)
        return std::nullopt;
    const fs::path file = fs::path(dir) / "url" / name;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    // The text goes through to_valid_json_text before the JSON parser sees it. The null argument
    // means no parser callback, and false turns exceptions off, so a syntax error arrives as a
    // discarded value, tested next.
    json data = json::parse(keel::url::testing::to_valid_json_text(text.str()), nullptr, false);
    if (data.is_discarded())
        return std::nullopt;
    return data;
}

// GTEST_SKIP returns from the enclosing function, so this has to stand directly in a test body; in
// a helper it would leave the helper alone and the test would go on. It also declares the
// variable, an optional that the tests dereference afterwards.
#define LOAD_OR_SKIP(var, name)                                                                    \
    const auto var = load_wpt(name);                                                               \
    if (!var)                                                                                      \
        GTEST_SKIP() << "WPT data " << name << " not found (set KEEL_WPT_DIR to the folder that "  \
                     << "holds url/" << name << ")";

// Both keys must be present, because operator[] on a const json object does not add a missing one.
// A null base is printed as null.
std::string describe(const json& c) {
    return "input " + c["input"].dump() + " base " + c["base"].dump();
}

// Counts cases, not expectations: a URL with three wrong attributes adds three failure messages
// but one to failed.
struct Tally {
    int passed = 0;
    int failed = 0;
    int known = 0;
};

// Cases where the data expects something the standard's text does not give. Each is checked to
// still differ, so the list cannot go stale.
struct KnownDifference {
    const char* input;
    const char* reason;
};

const KnownDifference toascii_known[] = {
    {"1.\xD9\x8A", // "1." followed by U+064A ARABIC LETTER YEH
     "UTS #46 CheckBidi applies the Bidi rule to every label of a Bidi domain name, and the "
     "label \"1\" starts with a European digit (condition 1); ICU refuses it. The data expects "
     "the relaxation proposed in whatwg/url#543, which no standard text defines yet."},
};

// Compares the whole decoded string, so an input that merely contains a listed one is not matched.
// The pointer refers to the static table and stays valid.
const KnownDifference* find_known(const std::string& input) {
    for (const auto& k : toascii_known)
        if (input == k.input)
            return &k;
    return nullptr;
}

TEST(WptUrl, UrlTestData) {
    LOAD_OR_SKIP(data, "urltestdata.json");
    Tally tally;
    for (const auto& c : *data) {
        if (!c.is_object())
            continue; // a comment
        const auto& input = c["input"].get_ref<const std::string&>();
        // A null base means the input has to parse on its own; otherwise it is resolved against
        // the base string.
        auto parsed = c["base"].is_null()
                          ? keel::url::parse(input)
                          : keel::url::parse(input, c["base"].get_ref<const std::string&>());
        bool ok = true;
        // The failure key may be missing, which counts as false, so the case then has to parse and
        // match its attributes.
        if (c.value("failure", false)) {
            ok = !parsed.has_value();
            EXPECT_FALSE(parsed.has_value())
                << describe(c) << " should fail, gave " << (parsed ? parsed->href() : "");
        } else if (!parsed) {
            ok = false;
            ADD_FAILURE() << describe(c) << " failed: " << parsed.error();
        } else {
            const auto& url = *parsed;
            // The keys are the names used in the data file, paired with the accessor that must
            // give the same string. A new attribute needs just another pair here, provided the
            // data has that key in its successful cases.
            const std::pair<const char*, std::string> got[] = {
                {"href", url.href()},         {"protocol", url.protocol()},
                {"username", url.username()}, {"password", url.password()},
                {"host", url.host_attr()},    {"hostname", url.hostname()},
                {"port", url.port_attr()},    {"pathname", url.pathname()},
                {"search", url.search()},     {"hash", url.hash()},
            };
            for (const auto& [name, value] : got) {
                const auto& want = c[name].get_ref<const std::string&>();
                if (value != want) {
                    ok = false;
                    ADD_FAILURE() << describe(c) << ": " << name << " is \"" << value
                                  << "\", want \"" << want << "\"";
                }
            }
            // The origin is compared when the data gives one; a case without the key passes on its
            // other attributes.
            if (c.contains("origin") && url.origin().serialize() != c["origin"]) {
                ok = false;
                ADD_FAILURE() << describe(c) << ": origin is " << url.origin().serialize()
                              << ", want " << c["origin"];
            }
            // The query is parsed into a list and serialized again, so this covers both directions
            // of the form encoding. A URL without a query is treated like one with an empty query.
            if (c.contains("searchParams")) {
                const auto params = keel::url::serialize_form_urlencoded(
                    keel::url::parse_form_urlencoded(url.query().value_or("")));
                if (params != c["searchParams"]) {
                    ok = false;
                    ADD_FAILURE() << describe(c) << ": searchParams is " << params << ", want "
                                  << c["searchParams"];
                }
            }
        }
        // The conditional picks one of the two counters itself, not a copy, so the increment lands
        // in the tally.
        ++(ok ? tally.passed : tally.failed);
    }
    std::cout << "urltestdata.json: " << tally.passed << " passed, " << tally.failed << " failed\n";
    // Data without a single passing case, such as an empty array, would otherwise go through the
    // loop without any complaint.
    EXPECT_GT(tally.passed, 0);
}

// toascii.json: each input as the host of "https://<input>/x", and through the host and hostname
// setters of "https://x/x" (which leave the host alone when the input is refused).
TEST(WptUrl, ToAscii) {
    LOAD_OR_SKIP(data, "toascii.json");
    Tally tally;
    for (const auto& c : *data) {
        if (!c.is_object())
            continue;
        const auto& input = c["input"].get_ref<const std::string&>();
        // A null output in the data means that the host must be refused.
        const bool refused = c["output"].is_null();
        const std::string want = refused ? std::string() : c["output"].get<std::string>();
        if (const auto* known = find_known(input)) {
            auto parsed = keel::url::parse("https://" + input + "/x");
            // The check is turned round: the result has to differ from the data. For the listed
            // input the parser refuses, which gives "(failure)", while the data wants a host, so
            // the two differ and the check holds. Once they agree, it fails and asks for the entry
            // to be removed.
            EXPECT_NE(parsed ? parsed->host_attr() : std::string("(failure)"),
                      refused ? std::string("(failure)") : want)
                << c["input"] << " now passes: remove it from the known differences";
            std::cout << "known difference " << c["input"] << ": " << known->reason << "\n";
            ++tally.known;
            // A listed case counts as known and skips the setter checks, which would fail for the
            // same reason.
            continue;
        }
        bool ok = true;

        auto parsed = keel::url::parse("https://" + input + "/x");
        if (refused) {
            if (parsed) {
                ok = false;
                ADD_FAILURE() << c["input"] << " should be refused, gave " << parsed->host_attr();
            }
        } else if (!parsed) {
            ok = false;
            ADD_FAILURE() << c["input"] << " refused: " << parsed.error();
        } else if (parsed->host_attr() != want || parsed->hostname() != want ||
                   parsed->pathname() != "/x" || parsed->href() != "https://" + want + "/x") {
            ok = false;
            ADD_FAILURE() << c["input"] << " gave " << parsed->href() << ", want host " << want;
        }

        for (bool hostname : {false, true}) {
            // A new URL for each setter, so that the result of the first cannot hide a failure of
            // the second. A refused input must leave the starting host "x".
            auto url = *keel::url::parse("https://x/x");
            hostname ? url.set_hostname(input) : url.set_host(input);
            const std::string got = hostname ? url.hostname() : url.host_attr();
            const std::string expected = refused ? "x" : want;
            if (got != expected) {
                ok = false;
                ADD_FAILURE() << c["input"] << " through the " << (hostname ? "hostname" : "host")
                              << " setter gave " << got << ", want " << expected;
            }
        }
        ++(ok ? tally.passed : tally.failed);
    }
    std::cout << "toascii.json: " << tally.passed << " passed, " << tally.failed << " failed, "
              << tally.known << " known differences\n";
    EXPECT_GT(tally.passed, 0);
}

} // namespace
