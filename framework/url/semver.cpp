// https://semver.org/spec/v2.0.0.html, the grammar of its Backus-Naur form.
#include "keel/url/semver.h"

#include "utf8.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace keel::url {
namespace {

// Gives one part more than there are dots, empty ones included: 1..2 yields 1, an empty part and
// 2, and an empty text yields one empty part. The callers rely on this to reject stray dots. The
// parts are views into text and live no longer than it.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// An empty string is not a number, so parse_numeric rejects it here.
bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
    return detail::is_ascii_alphanumeric(static_cast<unsigned char>(c)) || c == '-';
}

// <numeric identifier>: "0" or a digit string without a leading zero.
Result<std::uint64_t> parse_numeric(std::string_view s, const char* what) {
    if (!all_digits(s))
        return fail(std::string(what) + " is not a number");
    if (s.size() > 1 && s.front() == '0')
        return fail(std::string(what) + " has a leading zero");
    std::uint64_t value = 0;
    for (char c : s) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so value cannot wrap. With 1844674407370955161 read so far, a
        // next digit of 5 just reaches the 64-bit maximum and a 6 is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
            return fail(std::string(what) + " is too large");
        value = value * 10 + digit;
    }
    return value;
}

// Dot-separated identifiers; pre-release numeric identifiers may not have leading zeros.
Result<void> check_identifiers(std::string_view text, bool pre_release) {
    for (auto id : split_dots(text)) {
        // An empty identifier is refused, and so is a version that ends in a bare + or hyphen,
        // whose text splits into one empty part.
        if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char))
            return fail(pre_release ? "invalid pre-release identifier"
                                    : "invalid build identifier");
        // So 01 is refused in a pre-release but allowed in build metadata, and 0a is allowed in
        // both.
        if (pre_release && all_digits(id) && id.size() > 1 && id.front() == '0')
            return fail("numeric pre-release identifier with a leading zero");
    }
    return {};
}

// Digit strings are compared as text without conversion, so their length is not limited by an
// integer type. This needs identifiers that check_identifiers has accepted.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_num = all_digits(a);
    const bool b_num = all_digits(b);
    if (a_num && b_num) {
        // Without leading zeros, a longer digit string is a larger number.
        if (a.size() != b.size())
            return a.size() <=> b.size();
        // With equal lengths, text order is numeric order.
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below one with letters or hyphens.
    if (a_num != b_num)
        return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0; // ASCII order
}

} // namespace

// Cuts the text from the back: build first, then pre-release, then the three numbers. The build
// has to go first because it may contain hyphens: in 1.0.0+a-b there is no pre-release.
Result<SemVer> parse_semver(std::string_view text) {
    SemVer v;
    auto core = text;
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        v.build = std::string(text.substr(plus + 1));
        if (auto ok = check_identifiers(v.build, false); !ok)
            return fail(std::move(ok).error());
        core = text.substr(0, plus);
    }
    // The first hyphen ends the numbers, and later ones belong to the pre-release: 1.0.0-x-y has
    // x-y.
    if (const auto hyphen = core.find('-'); hyphen != std::string_view::npos) {
        v.pre = std::string(core.substr(hyphen + 1));
        if (auto ok = check_identifiers(v.pre, true); !ok)
            return fail(std::move(ok).error());
        core = core.substr(0, hyphen);
    }
    const auto parts = split_dots(core);
    if (parts.size() != 3)
        return fail("version must be major.minor.patch");
    auto major = parse_numeric(parts[0], "major version");
    auto minor = parse_numeric(parts[1], "minor version");
    auto patch = parse_numeric(parts[2], "patch version");
    // Reports the leftmost bad number when several are wrong.
    for (auto* r : {&major, &minor, &patch})
        if (!*r)
            return fail(std::move(*r).error());
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    return v;
}

// Writes the parts in the order parse_semver expects, leaving out the separator of an empty part.
std::string format(const SemVer& v) {
    std::string out =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    if (!v.pre.empty())
        out += "-" + v.pre;
    if (!v.build.empty())
        out += "+" + v.build;
    return out;
}

// Build metadata takes no part, so two versions that differ only there compare as equal.
std::strong_ordering compare(const SemVer& a, const SemVer& b) {
    if (auto c = a.major <=> b.major; c != 0)
        return c;
    if (auto c = a.minor <=> b.minor; c != 0)
        return c;
    if (auto c = a.patch <=> b.patch; c != 0)
        return c;
    // A version without a pre-release part ranks above one with.
    if (a.pre.empty() || b.pre.empty())
        return a.pre.empty() <=> b.pre.empty();
    const auto ia = split_dots(a.pre);
    const auto ib = split_dots(b.pre);
    // The first differing identifier decides: rc.2 ranks below rc.10, as 2 and 10 compare as
    // numbers.
    for (std::size_t i = 0; i < ia.size() && i < ib.size(); ++i)
        if (auto c = compare_identifier(ia[i], ib[i]); c != 0)
            return c;
    // When one list is the start of the other, the longer ranks higher: alpha comes before
    // alpha.1.
    return ia.size() <=> ib.size();
}

} // namespace keel::url
