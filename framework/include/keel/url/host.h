// Hosts of the WHATWG URL Standard: the host record, its parser and its serializer.
// https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)
#pragma once

#include <keel/result.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace keel::url {

enum class HostKind { domain, ipv4, ipv6, opaque, empty };

// https://url.spec.whatwg.org/#concept-host
// Only the member that belongs to `kind` is meaningful; the others stay zero so that == compares
// hosts as the standard does.
struct Host {
    HostKind kind = HostKind::empty;
    std::string name;                    // domain (ASCII) or opaque host (percent-encoded)
    std::uint32_t ipv4 = 0;              // IPv4 address as a 32-bit number
    std::array<std::uint16_t, 8> ipv6{}; // IPv6 address as eight pieces

    friend bool operator==(const Host&, const Host&) = default;
};

// https://url.spec.whatwg.org/#host-parsing; `is_opaque` is true for URLs whose scheme is not
// special. Input is UTF-8; invalid sequences read as U+FFFD.
Result<Host> parse_host(std::string_view input, bool is_opaque);

// https://url.spec.whatwg.org/#concept-host-serializer
std::string serialize_host(const Host& host);

// https://url.spec.whatwg.org/#concept-domain-to-ascii (UTS #46 through ICU, then the
// standard's own checks). `be_strict` turns on the DNS length limits and STD3 rules.
Result<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

// https://url.spec.whatwg.org/#concept-ipv6-parser; input without the surrounding brackets.
Result<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

// https://url.spec.whatwg.org/#forbidden-host-code-point and #forbidden-domain-code-point
bool is_forbidden_host_code_point(char32_t c);
bool is_forbidden_domain_code_point(char32_t c);

} // namespace keel::url
