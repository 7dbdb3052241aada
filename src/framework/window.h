// Window descriptions and geometry shared by the framework and its backends.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace velka::framework {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};
struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};
struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct Monitor {
  std::string name;
  PhysicalPosition position;
  PhysicalSize size;
  double scale_factor = 1.0;
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  bool operator==(const Monitor&) const = default;
};

enum class BackgroundThrottling { kDisabled, kSuspend, kThrottle };

// A window as the configuration or a page asks for it. Sizes and positions are logical pixels.
struct WindowConfig {
  std::string label;
  std::string url = "index.html";
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> x;
  std::optional<double> y;
  bool visible = true;
  bool focus = true;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  std::array<std::uint8_t, 4> background_color{255, 255, 255, 255};
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool shadow = true;
  bool visible_on_all_workspaces = false;
  bool drag_drop_enabled = true;
  BackgroundThrottling background_throttling = BackgroundThrottling::kThrottle;
};

// What the window-event handler is told.
enum class WindowEventKind { kCloseRequested, kDestroyed, kFocused, kBlurred, kMoved, kResized };

struct WindowEvent {
  WindowEventKind kind;
  // For kCloseRequested: set to true by a handler to keep the window open.
  bool* prevent_close = nullptr;
};

}  // namespace velka::framework
