// Which pages may export files: the main window while it shows a page of the maker origin.
#pragma once

#include "keel/app/window.h"

namespace brix {

// Decided afresh on every call from the window's label and its top-level page's current
// address, so a page that navigates away loses file export at once.
bool allowed_origin(const keel::Window& window);

} // namespace brix
