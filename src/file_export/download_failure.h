// Why a download failed, and the message the user is given for it.
#pragma once

#include <string_view>

namespace brix {

enum class DownloadFailure {
    cannot_start,     // the HTTP client could not be set up
    no_response,      // no response head: name, connection, handshake or head time-out
    link_unavailable, // a final status outside 200-299, redirects included
    over_limit,       // announced or received length over the export limit
    cannot_create,    // the file could not be created at the destination
    cannot_finish,    // a body read or a file write failed, or a read waited too long
    cannot_save,      // the flush to stable storage failed
};

std::string_view download_message(DownloadFailure failure);

} // namespace brix
