// Downloading one exported file from its signed storage URL into the drop destination.
#pragma once

#include "keel/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace brix {

// Largest export accepted, as announced length and as bytes received; exactly this passes.
inline constexpr std::uint64_t MAX_EXPORT_BYTES = 5'368'709'120;
inline constexpr std::chrono::milliseconds DOWNLOAD_CONNECT_TIMEOUT = std::chrono::seconds(20);
// Bounds the wait for the response head, and separately each single read of the body.
inline constexpr std::chrono::milliseconds DOWNLOAD_TIMEOUT = std::chrono::seconds(1800);
inline constexpr std::size_t DOWNLOAD_BUFFER_BYTES = 8 * 1024;

// Every limit and time-out of a download in one record; the defaults are the shell's values.
struct DownloadLimits {
    std::uint64_t max_bytes = MAX_EXPORT_BYTES;
    std::chrono::milliseconds connect_timeout = DOWNLOAD_CONNECT_TIMEOUT;
    std::chrono::milliseconds timeout = DOWNLOAD_TIMEOUT;
    std::size_t buffer_bytes = DOWNLOAD_BUFFER_BYTES;
    // Certificate authorities to trust instead of the system's; none: the system trust store.
    std::optional<std::filesystem::path> ca_file;
};

// Fetches `url` (the serialized, already validated URL) and writes its body as a new file at
// `destination`. Leaves a complete file flushed to stable storage, or no file at all, and
// answers a user-facing message on failure. Blocks the calling thread; safe to run on several
// threads at once.
keel::Result<void> write_download(std::string url, const std::filesystem::path& destination);

// The same with the given limits; write_download uses DownloadLimits{}.
keel::Result<void> write_download(std::string url, const std::filesystem::path& destination,
                                  const DownloadLimits& limits);

} // namespace brix
