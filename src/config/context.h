// The application context: everything the shell decides at build time, in one value.
#pragma once

#include "keel/app/context.h"
#include "keel/assets/provider.h"
#include "keel/result.h"

namespace brix {

inline constexpr std::string_view PACKAGE_NAME = "BRIX";
inline constexpr std::string_view PACKAGE_VERSION = "0.4.2";

// The built-in assets value: the start page, stored Brotli-compressed.
keel::assets::AssetProvider::Table builtin_assets();

// Fails only when a built-in constant does not parse; the caller treats that as fatal.
keel::Result<keel::Context> build_context(keel::assets::AssetProvider::Table assets);

} // namespace brix
