/*
 * Links a file promise to the download: the destination comes in, the download's result goes back.
 */
#include "file_export/export_provider.h"

#include "file_export/download.h"

namespace brix {

keel::Result<void> ExportProvider::operator()(const std::filesystem::path& destination) const {
    const keel::url::Url copy = url_;
    return write_download(copy.href(), destination);
}

} // namespace brix
