// https://url.spec.whatwg.org/#concept-domain-to-ascii through ICU's UTS #46 implementation.
#include "keel/url/host.h"

#include "utf8.h"

#include <unicode/uidna.h>

#include <memory>

namespace keel::url {
namespace {

struct IdnaCloser {
    void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaPtr = std::unique_ptr<UIDNA, IdnaCloser>;

// Non-transitional processing with CheckBidi and CheckJoiners; strict mode adds the STD3 rules.
// The instances are immutable once opened, so one of each serves every thread.
const UIDNA* uts46(bool be_strict) {
    auto open = [](std::uint32_t extra) {
        UErrorCode status = U_ZERO_ERROR;
        IdnaPtr idna(uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                         UIDNA_NONTRANSITIONAL_TO_ASCII |
                                         UIDNA_NONTRANSITIONAL_TO_UNICODE | extra,
                                     &status));
        return U_SUCCESS(status) ? std::move(idna) : IdnaPtr{};
    };
    static const IdnaPtr lax = open(0);
    static const IdnaPtr strict = open(UIDNA_USE_STD3_RULES);
    return be_strict ? strict.get() : lax.get();
}

// ICU always checks hyphens and DNS lengths and reports them as errors; with CheckHyphens and
// VerifyDnsLength off those reports do not count.
constexpr std::uint32_t hyphen_and_length_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

// UTS #46 maps ASCII only by lowering its case, and an ASCII label that is not an A-label can
// break neither the Bidi nor the joiner rule; such a domain needs no trip through ICU.
bool is_plain_ascii_domain(std::string_view domain) {
    bool label_start = true;
    for (std::size_t i = 0; i < domain.size(); ++i) {
        const auto c = static_cast<unsigned char>(domain[i]);
        if (c >= 0x80)
            return false;
        if (label_start && (c | 0x20) == 'x' && i + 3 < domain.size() &&
            (domain[i + 1] | 0x20) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-')
            return false;
        label_start = c == '.';
    }
    return true;
}

} // namespace

Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
    if (!be_strict && is_plain_ascii_domain(domain)) {
        std::string out(domain);
        for (auto& ch : out) {
            ch = static_cast<char>(detail::ascii_lower(static_cast<unsigned char>(ch)));
            if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch)))
                return fail("forbidden code point in domain");
        }
        if (out.empty())
            return fail("domain is empty after domain to ASCII");
        return out;
    }
    const UIDNA* idna = uts46(be_strict);
    if (idna == nullptr)
        return fail("IDNA processing is unavailable");
    if (domain.size() > static_cast<std::size_t>(INT32_MAX / 4))
        return fail("domain too long");
    std::string out(domain.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length =
            uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status))
            return fail("domain to ASCII failed");
        std::uint32_t errors = info.errors;
        if (!be_strict)
            errors &= ~hyphen_and_length_errors;
        if (errors != 0)
            return fail("domain to ASCII failed");
        out.resize(static_cast<std::size_t>(length));
        if (!be_strict) {
            if (out.empty())
                return fail("domain is empty after domain to ASCII");
            for (char ch : out)
                if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch)))
                    return fail("forbidden code point in domain");
        }
        return out;
    }
    return fail("domain to ASCII failed");
}

} // namespace keel::url
