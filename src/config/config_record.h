// The application's complete built-in configuration.
#pragma once

#include "keel/app/config.h"
#include "keel/result.h"

#include <string_view>

namespace brix {

inline constexpr std::string_view MAIN_WINDOW_LABEL = "main";
inline constexpr std::string_view DEV_SERVER_URL = "http://localhost:3000/";

keel::Result<keel::Config> config_record();

} // namespace brix
