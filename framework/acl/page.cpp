#include <keel/acl/authority.h>

#include <keel/url/url.h>

namespace keel::acl {

// Own content is recognised by origin (scheme, host and port) so that the Origin header the
// bridge receives, which has no path, is enough; the prefix test covers a base URL with a path.
bool is_local_page(std::string_view url, std::string_view own_base) {
    const auto base = url::parse(own_base);
    const auto page = url::parse(url);
    if (!base || !page) {
        return false;
    }
    const bool same_origin = page->scheme() == base->scheme() && page->host() == base->host() &&
                             page->port() == base->port();
    return (same_origin && page->host().has_value()) ||
           page->serialize().starts_with(base->serialize());
}

Page classify_page(std::string_view url, std::string_view own_base) {
    if (is_local_page(url, own_base)) {
        return LocalPage{};
    }
    return RemotePage{url};
}

} // namespace keel::acl
