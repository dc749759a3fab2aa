/*
 * Assembles the application context from the configuration, package version, permission data,
 * icon, assets and page scripts. build_context runs the steps that can fail first and returns at
 * the first error, so the context is filled only from parts that succeeded, most of them moved in.
 */
#include "config/context.h"
#include "config/config_record.h"
#include "config/permissions/permissions.h"

#include "keel/acl/authority.h"
#include "keel/page/scripts.h"

#include <brix/assets.h>

namespace brix {

namespace {

constexpr std::uint32_t WINDOW_ICON_SIZE = 32;

keel::Image default_window_icon() {
    const auto& rgba = assets::window_icon_rgba;
    // At four bytes per RGBA pixel, a 32 by 32 icon needs 4096 bytes, so a new icon array has to
    // keep that size or change the constant too.
    return keel::Image{WINDOW_ICON_SIZE, WINDOW_ICON_SIZE,
                       std::vector<std::uint8_t>(rgba.begin(), rgba.end())};
}

} // namespace

keel::assets::AssetProvider::Table builtin_assets() {
    return {{"/index.html", assets::index_html_br}};
}

keel::Result<keel::Context> build_context(keel::assets::AssetProvider::Table assets) {
    auto config = config_record();
    if (!config)
        return keel::fail(std::move(config).error());
    auto provider = std::make_unique<keel::assets::AssetProvider>(std::move(assets));
    auto version = keel::url::parse_semver(PACKAGE_VERSION);
    if (!version)
        return keel::fail("the package version does not parse: " + version.error());

    auto catalogue = permission_catalogue();
    // The grants are resolved from the catalogue by reference, so this has to come before the
    // catalogue is moved into the Authority below.
    auto grants = resolved_grants(catalogue);
    if (!grants)
        return keel::fail("the permission set does not build: " + grants.error());

    keel::Context context;
    context.config = std::move(*config);
    context.package = keel::PackageInfo{std::string(PACKAGE_NAME), std::move(*version)};
    context.default_window_icon = default_window_icon();
    context.authority =
        std::make_shared<const keel::acl::Authority>(std::move(catalogue), std::move(*grants));
    context.assets = std::move(provider);
    context.page_scripts = {keel::page::core_js,    keel::page::deep_link_js,
                            keel::page::log_js,     keel::page::opener_js,
                            keel::page::process_js, keel::page::updater_js};
    return context;
}

} // namespace brix
