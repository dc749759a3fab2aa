// The status-area icon with its four-item menu, and what each item does.
#pragma once

#include "keel/app/app.h"
#include "keel/app/tray.h"
#include "keel/result.h"

#include <cstdint>
#include <span>

namespace brix {

inline constexpr std::string_view TRAY_ID = "brix-tray";

// Builds the tray menu and icon with the built-in tray image.
keel::Result<void> setup_tray(keel::AppHandle& app);
// The same with the tray image given as PNG data; when it does not decode, the default window
// icon stands in.
keel::Result<void> setup_tray(keel::AppHandle& app, std::span<const std::uint8_t> tray_png);

// Acts on a menu choice by the item's exact id; unknown ids do nothing.
void on_tray_menu_event(keel::AppHandle& app, const keel::MenuEvent& event);

} // namespace brix
