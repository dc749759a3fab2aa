/*
 * Hands out libcurl easy handles after a set-up that runs once per process; if it fails, it is not
 * tried again and later calls get null too.
 */
#include "file_export/curl_easy.h"

#include <csignal>
#include <mutex>

namespace brix {

namespace {

bool initialise_process() {
    struct sigaction current {};
    // Replaces only the default action, so a SIGPIPE handler installed earlier stays in force.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, nullptr);
    }
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace

CurlEasy new_curl_easy() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = initialise_process(); });
    return CurlEasy(ready ? curl_easy_init() : nullptr);
}

} // namespace brix
