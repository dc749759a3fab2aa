// The application's built-in content: a read-only table of stored (compressed) entries.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace keel {
class AppHandle;
}

namespace keel::assets {

using Bytes = std::vector<std::uint8_t>;

// Keys are absolute paths with "/" as separator ("/index.html").
// Entries are stored Brotli-compressed and decompressed anew on every get().
class AssetProvider {
public:
    using Table = std::map<std::string, std::span<const std::uint8_t>, std::less<>>;

    explicit AssetProvider(Table table) : table_(std::move(table)) {}

    void setup(AppHandle&) const {}
    // Nothing when the key is unknown or its stored bytes fail to decompress.
    std::optional<Bytes> get(std::string_view key) const;
    const Table& entries() const { return table_; }
    std::vector<std::string> csp_hashes(std::string_view) const { return {}; }

private:
    Table table_;
};

} // namespace keel::assets
