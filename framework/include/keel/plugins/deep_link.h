#pragma once

#include "keel/app/plugin.h"

namespace keel::plugins {

// The "deep-link" plugin.
Plugin deep_link();

} // namespace keel::plugins
