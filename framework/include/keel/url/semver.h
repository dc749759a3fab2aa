// Semantic versions: https://semver.org/spec/v2.0.0.html
#pragma once

#include <keel/result.h>

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace keel::url {

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;   // pre-release identifiers joined by ".", without the leading "-"
    std::string build; // build metadata joined by ".", without the leading "+"

    // Field-by-field identity (build metadata included); precedence is compare() below.
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Strict SemVer 2.0.0 grammar: no leading zeros in numbers, no "v" prefix, no spaces.
Result<SemVer> parse_semver(std::string_view text);

// "major.minor.patch", then "-pre" and "+build" when present.
std::string format(const SemVer& version);

// Precedence (SemVer 2.0.0 item 11); build metadata does not take part.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

} // namespace keel::url
