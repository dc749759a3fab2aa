// libFuzzer target for the export request checks. Input: the URL, a NUL byte, the name.
// Beyond not crashing, an accepted request must hold what the checks promise, and the URL the
// provider downloads must parse back to the same URL.
#include "file_export/export_request.h"

#include "keel/url/host.h"

#include <brix/settings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// Splits each fuzz input into a URL and a name, runs the validator on them and aborts on a broken
// promise, which libFuzzer reports as a crash. A refusal needs only a known message. An acceptance
// has its limits, origin and path tested again, then its URL goes through serializing and parsing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Aborts itself because assert would vanish in a build with NDEBUG.
void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "export request invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first NUL splits, so later ones stay in the name. Without one, the whole input is the
    // URL and the name is empty, which must be refused.
    const auto nul = input.find('\0');
    const auto url = input.substr(0, nul);
    const auto name = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);

    const auto r = brix::validate_export_request(url, name);
    if (!r) {
        check(r.error() == brix::INVALID_DOWNLOAD_MESSAGE ||
                  r.error() == brix::UNAUTHORIZED_FILE_MESSAGE ||
                  r.error() == brix::INVALID_NAME_MESSAGE,
              "unknown message");
        return 0;
    }
    check(url.size() <= brix::MAX_EXPORT_URL_LEN, "URL over the limit accepted");
    check(!name.empty() && name.size() <= brix::MAX_EXPORT_NAME_LEN, "name length");
    // The explicit length 5 keeps the characters after the embedded NUL in the set.
    check(name.find_first_of(std::string_view("/:\\\0\t", 5)) == std::string_view::npos,
          "separator or control in the name");
    check(r->scheme() == "https" && r->host() &&
              keel::url::serialize_host(*r->host()) == brix::STORAGE_HOST && !r->port(),
          "foreign origin");
    check(r->username().empty() && r->password().empty() && !r->fragment() && r->query(),
          "credentials, fragment or no query");
    check(r->serialize_path().starts_with(brix::STORAGE_SIGN_PATH_PREFIX), "path prefix");

    const auto href = r->href();
    const auto again = keel::url::parse(href);
    check(again.has_value() && *again == *r, "href does not parse back to the same URL");
    // Escaping can lengthen a URL, as a space becomes %20, so an accepted URL may serialize past
    // the limit.
    if (href.size() <= brix::MAX_EXPORT_URL_LEN)
        check(brix::validate_storage_url(href).has_value(), "normalized URL refused");
    return 0;
}
