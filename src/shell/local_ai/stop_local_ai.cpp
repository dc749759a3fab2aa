/*
 * Empties the shared slot and stops the child it held, all under the slot's lock.
 */
#include "shell/local_ai/stop_local_ai.h"

#include "desktop_process/stop.h"

#include <utility>

namespace brix {

void stop_local_ai(LocalAiChild& slot) {
    slot.with([](std::optional<ChildProcess>& child) {
        // Emptied before the stop, so a repeated call finds nothing to stop.
        std::optional<ChildProcess> taken = std::exchange(child, std::nullopt);
        if (taken) {
            stop_owned_child(std::move(*taken));
        }
    });
}

} // namespace brix
