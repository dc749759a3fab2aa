// Origins: https://html.spec.whatwg.org/multipage/browsers.html#concept-origin
#pragma once

#include <keel/url/host.h>

#include <cstdint>
#include <optional>
#include <string>

namespace keel::url {

// A tuple origin (scheme, host, port) or an opaque origin. Each opaque origin made by
// Origin::opaque() is distinct: it is the same origin only as itself and its copies.
class Origin {
public:
    static Origin opaque();
    static Origin tuple(std::string scheme, Host host, std::optional<std::uint16_t> port);

    bool is_opaque() const { return opaque_id_ != 0; }
    const std::string& scheme() const { return scheme_; }
    const Host& host() const { return host_; }
    std::optional<std::uint16_t> port() const { return port_; }

    // https://html.spec.whatwg.org/multipage/browsers.html#ascii-serialisation-of-an-origin
    std::string serialize() const;

    // https://html.spec.whatwg.org/multipage/browsers.html#same-origin
    friend bool operator==(const Origin&, const Origin&) = default;

private:
    Origin() = default;

    std::uint64_t opaque_id_ = 0;
    std::string scheme_;
    Host host_;
    std::optional<std::uint16_t> port_;
};

} // namespace keel::url
