// Starting the native drag of one export through the framework's drag-out facility.
#pragma once

#include "keel/app/app.h"
#include "keel/result.h"
#include "keel/url/url.h"

#include <cstdint>
#include <string>

namespace brix {

// Starts a drag from `window` offering one file promise named `name`, whose provider
// downloads `url` when the drop target asks for the file. Answers the drag session number;
// the facility's error otherwise (never shown to the user).
keel::Result<std::uint64_t> start_export_drag(const keel::AppHandle& app,
                                              const keel::Window& window, std::string name,
                                              keel::url::Url url);

} // namespace brix
