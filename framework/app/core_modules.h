#pragma once

#include "keel/app/app.h"

#include <vector>

namespace keel::detail {

// The framework's own page-command modules ("plugin:app|name" and the like).
std::vector<Plugin> core_modules();

} // namespace keel::detail
