// Stopping the local AI service at exit.
#pragma once

#include "shell/local_ai/local_ai_child.h"

namespace brix {

// Takes the handle out of the slot and stops the process while the lock is held. Does nothing
// when the slot is empty or its lock is poisoned.
void stop_local_ai(LocalAiChild& slot);

} // namespace brix
