#pragma once

#include "keel/app/app.h"
#include "keel/result.h"

namespace brix {

// The shell's start-up work, run once after the main window exists.
keel::Result<void> setup_app(keel::AppHandle& app);

} // namespace brix
