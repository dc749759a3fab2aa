// The checks of an export request, as one table: each row a request and its verdict.
#include "file_export/export_request.h"

#include <brix/settings.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using brix::INVALID_DOWNLOAD_MESSAGE;
using brix::INVALID_NAME_MESSAGE;
using brix::STORAGE_SIGN_PATH_PREFIX;
using brix::UNAUTHORIZED_FILE_MESSAGE;

// Runs the export request validator over a table of URL and name pairs and compares each verdict
// with the expected one. Small builders assemble the URLs from shared constants, so that a row
// usually differs from a valid request in one respect. The single test walks the table: a refusal
// must carry the row's message, and an acceptance must yield the expected normalized URL. The
// constants are built from one another in order of definition, so their order matters.
const std::string HOST(brix::STORAGE_HOST);
// Begins and ends with a slash, so an object path is appended directly and a host goes directly in
// front.
const std::string PREFIX(STORAGE_SIGN_PATH_PREFIX);
// Rows depend on this text. It starts with 0 because one row swaps that digit for its escape %30,
// and it contains letters so that upper() changes it. The row with 32 bare hex digits spells the
// same value by hand and must be edited along with it.
const std::string UUID = "0b6f3a8e-4c1d-4f2a-9b7e-1c2d3e4f5a6b";
const std::string OBJECT = UUID + "/report.pdf";

// Touches ASCII letters only, whatever the locale, so digits, dots, hyphens and slashes in a host,
// path or UUID stay as they are. For example 'c' becomes 'c' - 'a' + 'A', which is 'C'.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Repeats a whole byte sequence, which the std::string fill constructor cannot do for a character
// of several bytes. Repeating the two-byte U+00E9 400 times gives 800 bytes, the longest accepted
// name; 401 times gives 802 and is refused.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// https://STORAGE_HOST + path + "?" + query.
std::string storage(const std::string& path, const std::string& query = "token=abc") {
    // The question mark is written even for an empty query, so storage(path, "") yields a URL
    // whose query is present but empty. The row without any query therefore builds its URL by
    // hand.
    return "https://" + HOST + path + "?" + query;
}
// A signed URL for `object` under the signing prefix.
std::string signed_url(const std::string& object, const std::string& query = "token=abc") {
    return storage(PREFIX + object, query);
}
// Already in normalized form, so it serves both as input and as the expected href of rows that the
// parser rewrites. It must stay below HOST, PREFIX and OBJECT, which signed_url reads while this
// is initialized.
const std::string GOOD = signed_url(OBJECT);

// A valid URL of exactly `size` bytes, padded in the file-name part of the object path.
std::string url_of_size(std::size_t size) {
    // The same URL with an empty file name, measured to learn how many bytes the fixed parts take,
    // the default query included.
    const std::string bare = signed_url(UUID + "/");
    // The padding fills the gap: if the bare URL had 100 bytes, size 24000 would add 23900
    // letters. A size below the bare length would wrap around in the unsigned subtraction, so
    // callers must ask for at least that much.
    return signed_url(UUID + "/" + std::string(size - bare.size(), 'f'));
}

// One request with its expected verdict. Rows are brace-initialized by position, so reordering the
// fields means reordering each row.
struct Case {
    const char* what;
    std::string url;
    // A std::string rather than a C string, so that a row can hold a NUL inside the name by giving
    // the length.
    std::string name;
    // Only a view, so the text must outlive the row.
    std::string_view message;        // empty: accepted
    // Left empty, it demands that the href equal the input byte for byte, so a row whose URL the
    // parser changes has to set it.
    std::optional<std::string> href; // when accepted: the URL to download, if not `url` itself
};

// Limits are tested on both sides. Token values count decoded bytes, with 15999 accepted and 16000
// refused: 15998 letters plus %41 make 15999, plus %C3%A9 make 16000, and 15996 letters plus %FF
// make 15999 because the replacement character takes 3 bytes. URL size counts raw bytes, so 23990
// plus 11 trailing spaces is 24001 and refused.
std::vector<Case> cases() {
    // The empty view marks acceptance, so none of the three messages may be empty, or its rows
    // would be read as accepted.
    const std::string_view accepted;
    // Expected for URLs that do not parse, exceed the size limit or lack a UUID folder followed by
    // a slash in the object path.
    const auto& bad = INVALID_DOWNLOAD_MESSAGE;
    // Expected for a wrong scheme, host, port or path prefix, for credentials or a fragment, and
    // for a query without a usable token. It wins over the size limit: url_of_size(24002) with
    // https cut to http has 24001 bytes, yet still gets this message.
    const auto& unauth = UNAUTHORIZED_FILE_MESSAGE;
    // Seen only with a URL that passes, since the URL is judged first.
    const auto& bad_name = INVALID_NAME_MESSAGE;
    return {
        {"plain signed URL", GOOD, "report.pdf", accepted, {}},

        // Parsing.
        {"empty URL", "", "a", bad, {}},
        {"relative URL", PREFIX + OBJECT + "?token=abc", "a", bad, {}},
        {"no host", "https://", "a", bad, {}},
        {"port out of range",
         "https://" + HOST + ":65536" + PREFIX + OBJECT + "?token=a",
         "a",
         bad,
         {}},

        // Scheme, host and port.
        {"http", "http://" + HOST + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"other host", "https://example.com" + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"subdomain", "https://x." + HOST + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"trailing dot", "https://" + HOST + "." + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"upper-case host is lowered", "https://" + upper(HOST) + PREFIX + OBJECT + "?token=abc",
         "a", accepted, GOOD},
        {"port 443 is the default", "https://" + HOST + ":443" + PREFIX + OBJECT + "?token=abc",
         "a", accepted, GOOD},
        {"port 8443",
         "https://" + HOST + ":8443" + PREFIX + OBJECT + "?token=abc",
         "a",
         unauth,
         {}},
        {"backslashes read as slashes",
         "https:\\\\" + HOST + "\\storage\\v1\\object\\sign\\project-files\\" + UUID +
             "\\report.pdf?token=abc",
         "a", accepted, GOOD},

        // Credentials and fragment.
        {"user name", "https://me@" + HOST + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"user name and password",
         "https://me:pw@" + HOST + PREFIX + OBJECT + "?token=abc",
         "a",
         unauth,
         {}},
        {"password alone", "https://:pw@" + HOST + PREFIX + OBJECT + "?token=abc", "a", unauth, {}},
        {"empty user info is none", "https://@" + HOST + PREFIX + OBJECT + "?token=abc", "a",
         accepted, GOOD},
        {"bare #", GOOD + "#", "a", unauth, {}},
        {"fragment", GOOD + "#top", "a", unauth, {}},

        // Path.
        {"other storage path",
         storage("/storage/v1/object/public/project-files/" + OBJECT),
         "a",
         unauth,
         {}},
        {"prefix without its last slash",
         storage("/storage/v1/object/sign/project-files"),
         "a",
         unauth,
         {}},
        {"prefix in other case", storage(upper(PREFIX) + OBJECT), "a", unauth, {}},
        {"prefix behind another segment", storage("/x" + PREFIX + OBJECT), "a", unauth, {}},
        {"prefix reached through ..", storage("/x/.." + PREFIX + OBJECT), "a", accepted, GOOD},
        {"prefix reached through escaped ..", storage("/x/%2e%2E" + PREFIX + OBJECT), "a", accepted,
         GOOD},
        {"prefix left through ..", storage(PREFIX + "../secret/" + OBJECT), "a", unauth, {}},
        {"single dot segment", signed_url("./" + OBJECT), "a", accepted, GOOD},

        // Query and token.
        {"no query", "https://" + HOST + PREFIX + OBJECT, "a", unauth, {}},
        {"empty query", signed_url(OBJECT, ""), "a", unauth, {}},
        {"no token pair", signed_url(OBJECT, "download=x"), "a", unauth, {}},
        {"token without =", signed_url(OBJECT, "token"), "a", unauth, {}},
        {"only token empty", signed_url(OBJECT, "token="), "a", unauth, {}},
        {"first token empty, second qualifies",
         signed_url(OBJECT, "token=&token=abc"),
         "a",
         accepted,
         {}},
        {"qualifying token first", signed_url(OBJECT, "token=abc&token="), "a", accepted, {}},
        {"other pairs around", signed_url(OBJECT, "&&a=1&&token=abc&b&"), "a", accepted, {}},
        {"key in other case", signed_url(OBJECT, "TOKEN=abc"), "a", unauth, {}},
        {"escaped letter in key", signed_url(OBJECT, "%74oken=abc"), "a", accepted, {}},
        {"escape decoding to an upper-case letter",
         signed_url(OBJECT, "tok%45n=abc"),
         "a",
         unauth,
         {}},
        {"escaped = stays in key", signed_url(OBJECT, "token%3Dabc"), "a", unauth, {}},
        {"key with + is a space", signed_url(OBJECT, "token+=abc"), "a", unauth, {}},
        {"value of one +", signed_url(OBJECT, "token=+"), "a", accepted, {}},
        {"value of a lone %", signed_url(OBJECT, "token=%"), "a", accepted, {}},
        {"15999 bytes", signed_url(OBJECT, "token=" + std::string(15999, 'a')), "a", accepted, {}},
        {"16000 bytes", signed_url(OBJECT, "token=" + std::string(16000, 'a')), "a", unauth, {}},
        {"too long, then short",
         signed_url(OBJECT, "token=" + std::string(16000, 'a') + "&token=b"),
         "a",
         accepted,
         {}},
        {"escape counts 1 byte",
         signed_url(OBJECT, "token=" + std::string(15998, 'a') + "%41"),
         "a",
         accepted,
         {}},
        {"+ counts 1 byte",
         signed_url(OBJECT, "token=" + std::string(15999, 'a') + "+"),
         "a",
         unauth,
         {}},
        {"two-byte escape counts 2 bytes",
         signed_url(OBJECT, "token=" + std::string(15998, 'a') + "%C3%A9"),
         "a",
         unauth,
         {}},
        {"ill-formed escape decodes to U+FFFD (3 bytes)",
         signed_url(OBJECT, "token=" + std::string(15996, 'a') + "%FF"),
         "a",
         accepted,
         {}},
        {"ill-formed escape past the limit",
         signed_url(OBJECT, "token=" + std::string(15997, 'a') + "%FF"),
         "a",
         unauth,
         {}},

        // Object path.
        {"UUID alone", signed_url(UUID), "a", bad, {}},
        {"UUID and /", signed_url(UUID + "/"), "a", accepted, {}},
        {"UUID, / and deeper path", signed_url(UUID + "/a/b/c.txt"), "a", accepted, {}},
        {"32 hex digits", signed_url("0b6f3a8e4c1d4f2a9b7e1c2d3e4f5a6b/x"), "a", accepted, {}},
        {"upper-case UUID", signed_url(upper(UUID) + "/x"), "a", accepted, {}},
        {"URN form", signed_url("urn:uuid:" + UUID + "/x"), "a", accepted, {}},
        {"braces are escaped by the parser", signed_url("{" + UUID + "}/x"), "a", bad, {}},
        {"one digit missing", signed_url(UUID.substr(1) + "/x"), "a", bad, {}},
        {"escaped digit is not decoded", signed_url("%30" + UUID.substr(1) + "/x"), "a", bad, {}},
        {"not a UUID", signed_url("folder/x"), "a", bad, {}},
        {"empty object path", signed_url(""), "a", bad, {}},
        {"empty first segment", signed_url("/" + OBJECT), "a", bad, {}},
        {"prefix twice", signed_url(PREFIX + OBJECT), "a", accepted, {}},
        {"prefix three times", signed_url(PREFIX + PREFIX + OBJECT), "a", accepted, {}},
        {"prefix twice, UUID alone", signed_url(PREFIX + UUID), "a", bad, {}},

        // Size, as received.
        {"24000 bytes", url_of_size(24000), "a", accepted, {}},
        {"24001 bytes", url_of_size(24001), "a", bad, {}},
        {"24001 bytes counting spaces the parser trims",
         url_of_size(23990) + std::string(11, ' '),
         "a",
         bad,
         {}},
        {"24001 bytes and unauthorized", "http" + url_of_size(24002).substr(5), "a", unauth, {}},

        // File name.
        {"empty name", GOOD, "", bad_name, {}},
        {"name .", GOOD, ".", bad_name, {}},
        {"name ..", GOOD, "..", bad_name, {}},
        {"name ...", GOOD, "...", accepted, {}},
        {"name starting with a dot", GOOD, ".x", accepted, {}},
        {"name of one space", GOOD, " ", accepted, {}},
        {"name with U+00A0", GOOD, "a\u00A0b", accepted, {}},
        {"name of U+00A0 alone", GOOD, "\u00A0", accepted, {}},
        {"name with a four-byte character", GOOD, "\U0001F600.txt", accepted, {}},
        {"name with /", GOOD, "a/b", bad_name, {}},
        {"name with :", GOOD, "a:b", bad_name, {}},
        {"name with \\", GOOD, "a\\b", bad_name, {}},
        {"name with a tab", GOOD, "a\tb", bad_name, {}},
        {"name with NUL", GOOD, std::string("a\0b", 3), bad_name, {}},
        {"name with U+001F", GOOD, "a\x1f", bad_name, {}},
        {"name with DEL", GOOD, "a\x7f", bad_name, {}},
        {"name with U+0085", GOOD, "a\u0085b", bad_name, {}},
        {"name with U+009F", GOOD, "a\u009F", bad_name, {}},
        {"800 bytes", GOOD, std::string(800, 'n'), accepted, {}},
        {"801 bytes", GOOD, std::string(801, 'n'), bad_name, {}},
        {"400 two-byte characters", GOOD, repeat("\u00E9", 400), accepted, {}},
        {"401 two-byte characters", GOOD, repeat("\u00E9", 401), bad_name, {}},
        {"ill-formed UTF-8", GOOD, "a\xff", bad_name, {}},
        {"truncated sequence", GOOD, "a\xc3", bad_name, {}},
        {"overlong /", GOOD, "a\xc0\xaf", bad_name, {}},
        {"surrogate", GOOD, "a\xed\xa0\x80", bad_name, {}},

        // Order: the URL is judged before the name, authorization before the object path.
        {"bad URL and bad name", "x", "", bad, {}},
        {"unauthorized and bad name", "http" + GOOD.substr(5), "a/b", unauth, {}},
        {"unauthorized and no UUID", "http://" + HOST + PREFIX + "x", "a", unauth, {}},
    };
}

// Uses non-fatal checks inside the loop, so one wrong row does not hide the results of those after
// it.
TEST(ExportRequest, Table) {
    // Ties the literal 24000 in the rows to the real limit and checks the padding helper. If the
    // limit changes, the test stops here instead of failing in the boundary rows.
    ASSERT_EQ(url_of_size(24000).size(), brix::MAX_EXPORT_URL_LEN);
    for (const auto& c : cases()) {
        // Adds the row's label to failures reported in this pass of the loop; without it they
        // would all point at the same lines.
        SCOPED_TRACE(c.what);
        auto r = brix::validate_export_request(c.url, c.name);
        if (c.message.empty()) {
            // The result is tested before it is dereferenced, so a wrong refusal is reported with
            // its message.
            if (r)
                EXPECT_EQ(r->href(), c.href.value_or(c.url));
            else
                ADD_FAILURE() << "refused: " << r.error();
        } else {
            // Here acceptance is the failure, and printing the href shows which URL would have
            // been downloaded.
            if (r)
                ADD_FAILURE() << "accepted: " << r->href();
            else
                EXPECT_EQ(r.error(), c.message);
        }
    }
}

} // namespace
