#include "file_export/origin_gate.h"

#include "keel/url/host.h"

#include <brix/settings.h>

namespace brix {

bool allowed_origin(const keel::Window& window) {
    if (window.label() != "main")
        return false;
    const auto address = window.url();
    if (!address)
        return false;
    const auto url = keel::url::parse(*address);
    if (!url)
        return false;
    // The parser lowers domain names and drops a default port, so ":443" passes and a
    // subdomain, a trailing dot or an IP address does not.
    return url->scheme() == "https" && url->host() &&
           keel::url::serialize_host(*url->host()) == MAKER_HOST && !url->port();
}

} // namespace brix
