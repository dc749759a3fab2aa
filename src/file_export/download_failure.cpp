/*
 * Turns a download failure into the sentence shown to the user, by searching a constant table from
 * the front.
 */
#include "file_export/download_failure.h"

#include <array>
#include <utility>

namespace brix {

namespace {

// The size is written out, so a new enumerator needs both its row and a larger count.
constexpr std::array<std::pair<DownloadFailure, std::string_view>, 7> MESSAGES{{
    {DownloadFailure::cannot_start, "The file download could not start."},
    {DownloadFailure::no_response, "The file download failed. Try dragging it again."},
    {DownloadFailure::link_unavailable,
     "The file link expired or is unavailable. Try dragging it again."},
    {DownloadFailure::over_limit, "This file is over the 5 GB export limit."},
    {DownloadFailure::cannot_create, "Finder could not create the exported file."},
    {DownloadFailure::cannot_finish, "The file download could not finish."},
    {DownloadFailure::cannot_save, "The exported file could not be saved."},
}};

} // namespace

std::string_view download_message(DownloadFailure failure) {
    for (const auto& [key, message] : MESSAGES) {
        if (key == failure) {
            return message;
        }
    }
    // Reached only for a value without a row; it gets the first row's text, so which row stands
    // first matters.
    return MESSAGES.front().second;
}

} // namespace brix
