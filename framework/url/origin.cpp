/*
 * Builds origins of two kinds, opaque or made of scheme, host and port, and turns them into text.
 * Each call for an opaque origin draws a fresh id from a counter shared by the whole process.
 */
#include "keel/url/origin.h"

#include <atomic>

namespace keel::url {

Origin Origin::opaque() {
    static std::atomic<std::uint64_t> next_id{1};
    Origin origin;
    // Relaxed order is enough, since only the uniqueness of the id matters.
    origin.opaque_id_ = next_id.fetch_add(1, std::memory_order_relaxed);
    return origin;
}

Origin Origin::tuple(std::string scheme, Host host, std::optional<std::uint16_t> port) {
    Origin origin;
    origin.scheme_ = std::move(scheme);
    origin.host_ = std::move(host);
    origin.port_ = port;
    return origin;
}

std::string Origin::serialize() const {
    if (is_opaque())
        return "null";
    std::string out = scheme_ + "://" + serialize_host(host_);
    if (port_)
        out += ":" + std::to_string(*port_);
    return out;
}

} // namespace keel::url
