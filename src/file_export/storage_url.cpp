#include "file_export/export_request.h"

#include "keel/url/form_urlencoded.h"
#include "keel/url/host.h"
#include "keel/url/uuid.h"

#include <brix/settings.h>

#include <string>

namespace brix {

namespace {

static_assert(STORAGE_SIGN_PATH_PREFIX.size() == 38);

bool has_token(const std::optional<std::string>& query) {
    if (!query)
        return false;
    for (const auto& [key, value] : keel::url::parse_form_urlencoded(*query))
        if (key == "token" && !value.empty() && value.size() <= MAX_TOKEN_LEN)
            return true;
    return false;
}

// Only https on the storage host itself, with no credentials, port or fragment, under the
// signing path and carrying a token, is a URL the storage service signed for us.
bool authorized(const keel::url::Url& url, std::string_view path) {
    return url.scheme() == "https" && url.host() &&
           keel::url::serialize_host(*url.host()) == STORAGE_HOST && !url.port() &&
           url.username().empty() && url.password().empty() && !url.fragment() &&
           path.size() >= STORAGE_SIGN_PATH_PREFIX.size() &&
           path.starts_with(STORAGE_SIGN_PATH_PREFIX) && has_token(url.query());
}

// The object path names the object's folder (a UUID) and something, possibly empty, in it.
bool names_stored_object(std::string_view path) {
    while (path.starts_with(STORAGE_SIGN_PATH_PREFIX))
        path.remove_prefix(STORAGE_SIGN_PATH_PREFIX.size());
    const auto slash = path.find('/');
    return keel::url::parse_uuid(path.substr(0, slash)).has_value() &&
           slash != std::string_view::npos;
}

} // namespace

keel::Result<keel::url::Url> validate_storage_url(std::string_view text) {
    auto url = keel::url::parse(text);
    if (!url)
        return keel::fail(std::string(INVALID_DOWNLOAD_MESSAGE));
    // Judged on the normalized path: dot segments resolved, as the download will request it.
    const std::string path = url->serialize_path();
    if (!authorized(*url, path))
        return keel::fail(std::string(UNAUTHORIZED_FILE_MESSAGE));
    // The size is checked after authorization, so an over-long foreign URL gets that answer.
    if (!names_stored_object(path) || text.size() > MAX_EXPORT_URL_LEN)
        return keel::fail(std::string(INVALID_DOWNLOAD_MESSAGE));
    return url;
}

} // namespace brix
