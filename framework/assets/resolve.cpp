/*
 * Maps a request path to a stored asset and picks its media type. The path is decoded and then
 * tried under several keys, and the first one the provider can deliver wins. The type comes from
 * the content where that is recognisable, and otherwise from the extension of the key that
 * matched.
 */
#include "keel/assets/resolve.h"
#include "keel/url/percent_encoding.h"

#include <array>
#include <cstring>

namespace keel::assets {

namespace {

std::string as_key(std::string path) {
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    return path;
}

bool starts_with(std::span<const std::uint8_t> content, std::string_view prefix) {
    return content.size() >= prefix.size() &&
           std::memcmp(content.data(), prefix.data(), prefix.size()) == 0;
}

// Skips leading white space, then compares without regard to case: setting bit 0x20 turns `D`
// (0x44) into `d` (0x64).
bool looks_like_html(std::span<const std::uint8_t> content) {
    size_t i = 0;
    while (i < content.size() &&
           (content[i] == ' ' || content[i] == '\n' || content[i] == '\r' || content[i] == '\t'))
        ++i;
    auto rest = content.subspan(i);
    for (std::string_view tag : {"<!doctype html", "<html"}) {
        if (rest.size() < tag.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < tag.size() && same; ++k)
            same = (rest[k] | 0x20) == (tag[k] | 0x20);
        if (same)
            return true;
    }
    return false;
}

} // namespace

std::string media_type_for(std::string_view path, std::span<const std::uint8_t> content) {
    // Content goes before the extension, so a page stored without one is still served as HTML.
    if (starts_with(content, "\x89PNG\r\n\x1a\n"))
        return "image/png";
    if (looks_like_html(content))
        return "text/html";
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> by_extension{{
        {".html", "text/html"},
        {".htm", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/vnd.microsoft.icon"},
        {".wasm", "application/wasm"},
    }};
    for (auto [ext, type] : by_extension)
        if (path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext)
            return std::string(type);
    return "application/octet-stream";
}

Result<Asset> resolve_request(const AssetProvider& provider, std::string_view request_path) {
    // Makes `/docs/` and `/docs` the same request, and turns `/` into an empty path, which then
    // stands for index.html.
    if (!request_path.empty() && request_path.back() == '/')
        request_path.remove_suffix(1);
    std::string path = url::utf8_lossy(url::percent_decode(request_path));
    path = path.empty() ? std::string("index.html") : path.substr(1);

    // For `/docs` the keys are /docs, /docs.html, /docs/index.html and /index.html. An unknown
    // path therefore gets the start page, and the error below is reached only if that cannot be
    // delivered either.
    const std::array<std::string, 4> candidates{path, path + ".html", path + "/index.html",
                                                "index.html"};
    for (const auto& candidate : candidates) {
        auto key = as_key(candidate);
        if (auto content = provider.get(key)) {
            // Uses the matched key, not the request, so `/docs` served from /docs.html gets its
            // type from .html.
            auto type = media_type_for(key, *content);
            return Asset{std::move(*content), std::move(type)};
        }
    }
    return fail("asset not found: " + path);
}

} // namespace keel::assets
