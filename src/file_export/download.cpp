#include "file_export/download.h"
#include "file_export/close_notify.h"
#include "file_export/curl_easy.h"
#include "file_export/download_failure.h"
#include "file_export/export_file.h"
#include "file_export/head_line.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>

namespace brix {

namespace {

using Clock = std::chrono::steady_clock;

// What one download has seen so far; the context of every libcurl callback.
struct Transfer {
    Transfer(const std::filesystem::path& to, const DownloadLimits& within)
        : destination(to), limits(within) {}

    const std::filesystem::path& destination;
    const DownloadLimits& limits;
    CURL* handle = nullptr;
    std::optional<ExportFile> file;
    // Every abort from a callback reaches libcurl's caller as the same code, so the reason is
    // kept here; the first one wins.
    std::optional<DownloadFailure> failure;
    bool requested = false;
    bool head_done = false;
    bool chunked = false;      // the head being read announced the chunked coding
    curl_off_t announced = -1; // Content-Length of the final head; -1: none
    CloseNotifyWatch close_notify;
    Clock::time_point request_sent{};
    Clock::time_point last_read{};
    std::uint64_t received = 0;

    void fail_with(DownloadFailure reason) {
        if (!failure) {
            failure = reason;
        }
    }
};

long response_status(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// Whether the body's end is known only from the connection closing: no length and no
// chunked coding.
bool ends_by_close(const Transfer& t) {
    return t.announced < 0 && !t.chunked;
}

// Acts once per head, on the blank line that ends it: interim heads are skipped, the final
// one is judged, and only a head that passes creates the file.
size_t on_header(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    if (t.head_done) {
        return length; // trailers
    }
    const std::string_view line(data, length);
    if (starts_head(line)) {
        t.chunked = false;
    } else if (const auto chunked = names_chunked(line)) {
        t.chunked = *chunked;
    }
    if (!ends_head(line)) {
        return length;
    }
    const long status = response_status(t.handle);
    if (status >= 100 && status <= 199) {
        return length;
    }
    if (!is_success(status)) {
        t.fail_with(DownloadFailure::link_unavailable);
        return 0;
    }
    curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &t.announced);
    if (t.announced > 0 && static_cast<std::uint64_t>(t.announced) > t.limits.max_bytes) {
        t.fail_with(DownloadFailure::over_limit);
        return 0;
    }
    auto created = ExportFile::create(t.destination);
    if (!created) {
        t.fail_with(DownloadFailure::cannot_create);
        return 0;
    }
    t.file.emplace(std::move(*created));
    t.head_done = true;
    t.last_read = Clock::now();
    return length;
}

// Writes each piece completely before libcurl reads the next; stops one piece past the
// limit, having copied at most max_bytes + 1 bytes.
size_t on_body(char* data, size_t size, size_t count, void* context) {
    auto& t = *static_cast<Transfer*>(context);
    const size_t length = size * count;
    t.last_read = Clock::now();
    if (!t.file) {
        t.fail_with(DownloadFailure::cannot_finish);
        return 0;
    }
    const std::uint64_t room = t.limits.max_bytes + 1 - t.received;
    const size_t take = static_cast<size_t>(std::min<std::uint64_t>(length, room));
    if (!t.file->write_all({data, take})) {
        t.fail_with(DownloadFailure::cannot_finish);
        return 0;
    }
    t.received += take;
    if (t.received > t.limits.max_bytes) {
        t.fail_with(DownloadFailure::over_limit);
        return 0;
    }
    return length;
}

// Called when the connection is ready and the request is about to go out.
int on_request(void* context, char*, char*, int, int) {
    auto& t = *static_cast<Transfer*>(context);
    t.requested = true;
    t.request_sent = Clock::now();
    return CURL_PREREQFUNC_OK;
}

// libcurl calls this about once a second even when nothing arrives. Connection set-up has
// its own limit; after that, the head must arrive within the time-out of the request, and
// each body read within the time-out of the previous one.
int on_progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(context);
    if (!t.requested) {
        return 0;
    }
    const auto now = Clock::now();
    if (!t.head_done && now - t.request_sent > t.limits.timeout) {
        t.fail_with(DownloadFailure::no_response);
        return 1;
    }
    if (t.head_done && now - t.last_read > t.limits.timeout) {
        t.fail_with(DownloadFailure::cannot_finish);
        return 1;
    }
    return 0;
}

template <class T> bool set(CURL* handle, CURLoption option, T value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool configure(CURL* h, const std::string& url, Transfer& t) {
    const DownloadLimits& limits = t.limits;
    bool ok =
        set(h, CURLOPT_URL, url.c_str()) && set(h, CURLOPT_PROTOCOLS_STR, "https") &&
        set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") && set(h, CURLOPT_FOLLOWLOCATION, 0L) &&
        set(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect_timeout.count())) &&
        set(h, CURLOPT_TIMEOUT_MS, 0L) && set(h, CURLOPT_NOSIGNAL, 1L) &&
        set(h, CURLOPT_BUFFERSIZE, static_cast<long>(limits.buffer_bytes)) &&
        set(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
        set(h, CURLOPT_SSL_VERIFYPEER, 1L) && set(h, CURLOPT_SSL_VERIFYHOST, 2L) &&
        set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes)) &&
        // A proxy's CONNECT answer would otherwise reach on_header as a head of its own.
        set(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) &&
        set(h, CURLOPT_SSL_CTX_FUNCTION, &watch_close_notify) &&
        set(h, CURLOPT_SSL_CTX_DATA, &t.close_notify) &&
        set(h, CURLOPT_HEADERFUNCTION, &on_header) && set(h, CURLOPT_HEADERDATA, &t) &&
        set(h, CURLOPT_WRITEFUNCTION, &on_body) && set(h, CURLOPT_WRITEDATA, &t) &&
        set(h, CURLOPT_PREREQFUNCTION, &on_request) && set(h, CURLOPT_PREREQDATA, &t) &&
        set(h, CURLOPT_XFERINFOFUNCTION, &on_progress) && set(h, CURLOPT_XFERINFODATA, &t) &&
        set(h, CURLOPT_NOPROGRESS, 0L);
    if (ok && limits.ca_file) {
        ok = set(h, CURLOPT_CAINFO, limits.ca_file->c_str());
    }
    return ok;
}

// The reason for a failure that libcurl found itself (no callback recorded one).
DownloadFailure failure_of(CURLcode code, const Transfer& t) {
    if (code == CURLE_FILESIZE_EXCEEDED) {
        // libcurl checks an announced length as soon as it sees the header, before the head
        // is complete, so the status has to be judged first here.
        return is_success(response_status(t.handle)) ? DownloadFailure::over_limit
                                                     : DownloadFailure::link_unavailable;
    }
    return t.head_done ? DownloadFailure::cannot_finish : DownloadFailure::no_response;
}

std::optional<DownloadFailure> run(const std::string& url, Transfer& t) {
    CurlEasy handle = new_curl_easy();
    t.handle = handle.get();
    if (!handle || !configure(handle.get(), url, t)) {
        return DownloadFailure::cannot_start;
    }
    const CURLcode code = curl_easy_perform(handle.get());
    if (t.failure) {
        return t.failure;
    }
    if (code != CURLE_OK) {
        return failure_of(code, t);
    }
    if (!t.file) {
        return DownloadFailure::no_response;
    }
    if (ends_by_close(t) && !t.close_notify.seen) {
        // The connection closed without TLS close_notify: the body may have been cut.
        return DownloadFailure::cannot_finish;
    }
    if (!t.file->flush()) {
        return DownloadFailure::cannot_save;
    }
    return std::nullopt;
}

} // namespace

keel::Result<void> write_download(std::string url, const std::filesystem::path& destination,
                                  const DownloadLimits& limits) {
    Transfer transfer{destination, limits};
    const std::optional<DownloadFailure> failure = run(url, transfer);
    // The easy handle, and with it the response, is gone by now; the file is closed last.
    if (failure) {
        if (transfer.file) {
            transfer.file->remove();
        }
        return keel::fail(std::string(download_message(*failure)));
    }
    transfer.file->close();
    return {};
}

keel::Result<void> write_download(std::string url, const std::filesystem::path& destination) {
    return write_download(std::move(url), destination, DownloadLimits{});
}

} // namespace brix
