// The provider behind an export's file promise: downloads the file when the drop target asks.
#pragma once

#include "keel/result.h"
#include "keel/url/url.h"

#include <filesystem>

namespace brix {

// Owns the validated URL in its parsed form, so the download goes to the address as the URL
// parser normalized it. Never changes the URL; safe to call from several threads at once.
class ExportProvider {
public:
    explicit ExportProvider(keel::url::Url url) : url_(std::move(url)) {}

    const keel::url::Url& url() const { return url_; }

    // Downloads into `destination` (see write_download); each call works on its own copy.
    keel::Result<void> operator()(const std::filesystem::path& destination) const;

private:
    keel::url::Url url_;
};

} // namespace brix
