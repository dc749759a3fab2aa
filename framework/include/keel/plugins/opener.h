#pragma once

#include "keel/app/plugin.h"
#include "keel/result.h"

#include <string>

namespace keel::plugins {

// The "opener" plugin.
Plugin opener();

// Opens `url` with no particular application: the desktop's default one for it (for web
// addresses, the default browser). Returns once the opener has been started, not when the URL
// has been shown.
Result<void> open_url_default(const AppHandle& app, const std::string& url);

} // namespace keel::plugins
