#pragma once

#include "keel/app/plugin.h"

namespace keel::plugins {

// The "process" plugin.
Plugin process();

} // namespace keel::plugins
