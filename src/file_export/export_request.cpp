/*
 * Checks the URL before the name, so a request with both wrong gets the URL's message.
 */
#include "file_export/export_request.h"

#include <string>

namespace brix {

keel::Result<keel::url::Url> validate_export_request(std::string_view url, std::string_view name) {
    auto parsed = validate_storage_url(url);
    if (!parsed)
        return parsed;
    if (!valid_export_name(name))
        return keel::fail(std::string(INVALID_NAME_MESSAGE));
    return parsed;
}

} // namespace brix
