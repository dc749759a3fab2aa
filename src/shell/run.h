#pragma once

namespace brix {

// Assembles the application and runs its event loop; the process ends inside.
[[noreturn]] void run();

} // namespace brix
