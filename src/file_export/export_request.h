// Checks of one export request from a page: the signed storage URL of a file and the name it
// is to get where the user drops it.
#pragma once

#include "keel/result.h"
#include "keel/url/url.h"

#include <cstddef>
#include <string_view>

namespace brix {

// Every signed download URL of a project file starts its path with this.
inline constexpr std::string_view STORAGE_SIGN_PATH_PREFIX =
    "/storage/v1/object/sign/project-files/";
// Longest `url` accepted, in bytes as the page sent it.
inline constexpr std::size_t MAX_EXPORT_URL_LEN = 24000;
// Longest decoded "token" query value accepted; at least one byte is required.
inline constexpr std::size_t MAX_TOKEN_LEN = 15999;
// Longest file name accepted, in UTF-8 bytes.
inline constexpr std::size_t MAX_EXPORT_NAME_LEN = 800;

inline constexpr std::string_view INVALID_DOWNLOAD_MESSAGE = "The file download is invalid.";
inline constexpr std::string_view UNAUTHORIZED_FILE_MESSAGE =
    "Only an authorized BRIX file can be dragged out.";
inline constexpr std::string_view INVALID_NAME_MESSAGE = "Use a valid file name for this export.";

// The parsed URL to download when `url` is an authorized signed storage URL of a stored object
// and `name` a safe file name; otherwise the user-facing message of the first check that fails.
// Pure: no I/O, no state.
keel::Result<keel::url::Url> validate_export_request(std::string_view url, std::string_view name);

// The URL checks alone, in the same order and with the same messages.
keel::Result<keel::url::Url> validate_storage_url(std::string_view url);

// The file-name rules alone: true when `name` may be used as the exported file's name.
bool valid_export_name(std::string_view name);

} // namespace brix
