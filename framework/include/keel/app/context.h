// The one value from which the application is built.
#pragma once

#include "keel/app/config.h"
#include "keel/app/image.h"
#include "keel/assets/provider.h"
#include "keel/url/semver.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keel {

namespace acl {
class Authority;
}

struct PackageInfo {
    std::string name;
    url::SemVer version;
};

struct Context {
    Config config;
    PackageInfo package;
    std::optional<std::vector<std::uint8_t>> app_icon;
    std::optional<Image> default_window_icon;
    std::optional<Image> tray_icon;
    std::shared_ptr<const acl::Authority> authority;
    std::unique_ptr<assets::AssetProvider> assets;
    // Injected, in order, into the top-level frame of every page; each is a function body
    // that receives the global API object's name as `name`.
    std::vector<std::string_view> page_scripts;
};

} // namespace keel
