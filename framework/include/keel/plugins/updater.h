#pragma once

#include "keel/app/plugin.h"

namespace keel::plugins {

// The "updater" plugin.
Plugin updater();

} // namespace keel::plugins
