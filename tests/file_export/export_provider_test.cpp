// The provider hands the download's outcome back unchanged and leaves no file on failure.
#include "file_export/export_provider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(ExportProvider, FailedDownloadLeavesNoFile) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("brix-export-provider-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Nothing listens on port 1 of the loopback interface: the connection is refused at once.
    auto url = keel::url::parse("https://127.0.0.1:1/f");
    ASSERT_TRUE(url) << url.error();
    const brix::ExportProvider provider(*url);
    auto r = provider(dir / "f");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().ends_with(".")) << r.error();
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    EXPECT_EQ(provider.url(), *url);
    std::filesystem::remove_all(dir);
}

} // namespace
