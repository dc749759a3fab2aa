#pragma once

#include "keel/app/app.h"

namespace brix {

// Stops the local AI service when the event loop has ended; ignores every other event.
void on_run_event(keel::AppHandle& app, const keel::RunEvent& event);

} // namespace brix
