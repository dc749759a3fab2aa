// libcurl easy handles, with the library's one-time process set-up.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace brix {

struct CurlEasyCleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;

// A fresh easy handle, or null when libcurl cannot be set up. The first call initialises
// libcurl for the process (once, whichever thread gets there first) and ignores SIGPIPE,
// which a peer closing a TLS connection would otherwise raise.
CurlEasy new_curl_easy();

} // namespace brix
