// Turns a request path of the own-content scheme into the asset to serve.
#pragma once

#include "keel/assets/provider.h"
#include "keel/result.h"

#include <string>
#include <string_view>

namespace keel::assets {

struct Asset {
    Bytes bytes;
    std::string media_type;
};

// The request path as the scheme handler sees it, still percent-encoded ("/index%2Ehtml").
// Fails with "asset not found: <path>" when no candidate yields content.
Result<Asset> resolve_request(const AssetProvider& provider, std::string_view request_path);

// Media type judged from the content first, then from the path's extension.
std::string media_type_for(std::string_view path, std::span<const std::uint8_t> content);

} // namespace keel::assets
