/*
 * Reacts to the loop's exit event alone, passing the managed child slot on to be stopped.
 */
#include "shell/run_event.h"
#include "shell/local_ai/stop_local_ai.h"

namespace brix {

void on_run_event(keel::AppHandle& app, const keel::RunEvent& event) {
    if (event.kind != keel::RunEventKind::exit)
        return;
    if (auto* slot = app.state<LocalAiChild>())
        stop_local_ai(*slot);
}

} // namespace brix
