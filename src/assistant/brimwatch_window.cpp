/*
 * Sizes, places and hides the assistant bar through the application's window backend. Placing
 * finds a monitor, computes a position from its geometry and then applies size, position and focus
 * in turn. Sizes are logical pixels and positions physical ones, so the monitor's scale factor
 * links the two.
 */
#include "assistant/brimwatch_window.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace velka::assistant {

namespace {

constexpr framework::PhysicalPosition kFallbackPosition{200, 120};
constexpr double kBelowMiddle = 0.08;

const std::string& bar_label() {
  static const std::string label(kBrimwatchLabel);
  return label;
}

bool contains(const framework::Monitor& monitor, framework::PhysicalPosition point) {
  // The 64-bit values keep position plus size from overflowing. Right and bottom edges are
  // exclusive, so a point on the border of two adjoining monitors belongs to just one.
  const std::int64_t left = monitor.position.x;
  const std::int64_t top = monitor.position.y;
  return point.x >= left && point.y >= top && point.x < left + monitor.size.width &&
         point.y < top + monitor.size.height;
}

// The monitor under the cursor, else the primary one.
std::optional<framework::Monitor> monitor_for_bar(const framework::Backend& windows) {
  if (auto cursor = windows.cursor_position()) {
    for (const auto& monitor : windows.available_monitors()) {
      if (contains(monitor, *cursor)) return monitor;
    }
  }
  return windows.primary_monitor();
}

}  // namespace

framework::PhysicalPosition bar_position(const std::optional<framework::Monitor>& monitor) {
  if (!monitor) return kFallbackPosition;
  const std::int64_t width = monitor->size.width;
  const std::int64_t height = monitor->size.height;
  // The width is scaled to physical pixels before centring. On a 1920 by 1080 monitor at the
  // origin with scale 1, x is 960 - 320 = 640 and y is 540 + 86 = 626; with scale 1.5 the bar is
  // 960 wide and x is 480.
  const std::int64_t bar_width = std::llround(kBarWidth * monitor->scale_factor);
  const std::int64_t x = monitor->position.x + width / 2 - bar_width / 2;
  const std::int64_t y =
      monitor->position.y + height / 2 + std::llround(kBelowMiddle * static_cast<double>(height));
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

void brimwatch_window_set_height(const framework::AppHandle& app, double height) {
  if (!app.has_window(bar_label())) return;
  const double clamped = std::clamp(height, kBarRestingHeight, kBarMaxHeight);
  (void)app.windows().set_size(bar_label(), {kBarWidth, clamped});
}

void brimwatch_window_reset(const framework::AppHandle& app) {
  if (!app.has_window(bar_label())) return;
  auto& windows = app.windows();
  (void)windows.hide(bar_label());
  (void)windows.set_size(bar_label(), {kBarWidth, kBarRestingHeight});
}

void brimwatch_window_place(const framework::AppHandle& app) {
  if (!app.has_window(bar_label())) return;
  auto& windows = app.windows();
  const auto visible = windows.is_visible(bar_label());
  // A failed visibility query is treated like a hidden bar.
  if (!visible || !*visible) return;
  (void)windows.set_size(bar_label(), {kBarWidth, kBarRestingHeight});
  (void)windows.set_physical_position(bar_label(), bar_position(monitor_for_bar(windows)));
  (void)windows.set_always_on_top(bar_label(), true);
  (void)windows.show(bar_label());
  (void)windows.set_focus(bar_label());
}

}  // namespace velka::assistant
