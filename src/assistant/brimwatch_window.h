// The assistant bar window ("brimwatch"): its size and where it is placed. Every operation does
// nothing when the window does not exist, and ignores a failed window request.
#pragma once

#include <optional>
#include <string_view>

#include "framework/app.h"
#include "framework/window.h"

namespace velka::assistant {

inline constexpr std::string_view kBrimwatchLabel = "brimwatch";
inline constexpr double kBarWidth = 640;
inline constexpr double kBarRestingHeight = 84;
inline constexpr double kBarMaxHeight = 480;

// Resizes the bar to 640 by `height`, clamped to 84..480 (logical pixels).
void brimwatch_window_set_height(const framework::AppHandle& app, double height);
// Hides the bar and gives it its resting size, 640 by 84.
void brimwatch_window_reset(const framework::AppHandle& app);
// A visible bar: back to its resting size, centred across the monitor under the cursor (else the
// primary one) just below its middle, then on top, shown and focused. A hidden bar is left alone.
void brimwatch_window_place(const framework::AppHandle& app);

// Where the bar's top-left corner goes on `monitor` (physical pixels); (200, 120) without one.
framework::PhysicalPosition bar_position(const std::optional<framework::Monitor>& monitor);

}  // namespace velka::assistant
