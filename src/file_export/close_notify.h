// Telling a TLS close_notify from a bare TCP close, on libcurl's OpenSSL connections.
//
// A body with neither a length nor the chunked coding ends when the connection does. Only the
// server's close_notify alert shows that end was meant; a TCP close can come from anywhere on
// the path. libcurl 7.88 with OpenSSL 3 takes a TCP close without it as a normal end, so a
// cut-off body would look complete.
#pragma once

#include <curl/curl.h>

namespace brix {

struct CloseNotifyWatch {
    const void* tls_context = nullptr; // of the last connection set up: the origin, inside any
                                       // proxy tunnel
    bool seen = false;                 // its server sent close_notify
};

// A CURLOPT_SSL_CTX_FUNCTION; CURLOPT_SSL_CTX_DATA is the CloseNotifyWatch to update. Fails
// (and with it the transfer) when the context cannot carry the watch.
CURLcode watch_close_notify(CURL* handle, void* tls_context, void* watch);

} // namespace brix
