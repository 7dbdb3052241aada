// The one-time set-up step, run on the event loop's thread once the main window exists. Nothing
// that fails in it stops start-up.
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.h"
#include "framework/window.h"

namespace velka::lib {

// The steps that reach beyond the shell, replaceable in tests. An empty step is skipped.
struct SetupSteps {
  std::function<void(const framework::AppHandle&)> register_schemes;
  std::function<std::expected<void, std::string>(const framework::AppHandle&)> build_tray;
  std::function<std::expected<void, std::string>(const framework::AppHandle&,
                                                 std::shared_ptr<std::atomic<bool>>)>
      start_meeting_detector;
  std::function<void(const framework::AppHandle&)> open_activity_store;
};

// The application's own steps; `register_schemes` only when the program claims the user's
// desktop session.
SetupSteps default_setup_steps(bool claim_desktop);

// In order: URL schemes, tray, the "activity://debug-log" listener, the meeting detector with
// `recording_active`, the activity store, the main window's place. A detector that cannot start is
// fatal: the error is printed and the application ends with exit code 101.
void setup_app(const framework::AppHandle& app, const SetupSteps& steps,
               std::shared_ptr<std::atomic<bool>> recording_active);

// The line a page's "activity://debug-log" payload prints: a JSON string's text, else the payload
// itself, with control characters escaped and at most kDebugLogLimit bytes kept.
inline constexpr std::size_t kDebugLogLimit = 8192;
std::string debug_log_text(std::string_view payload_json);

// Where the main window goes on `monitor`: 450 logical units wide at the right edge, 16 units in
// and 40 down from the monitor's own corner, min(screen height - 80, 900) high.
struct MainWindowPlacement {
  std::int32_t screen_width = 0;  // logical
  std::int32_t screen_height = 0;
  std::int32_t x = 0;  // logical, from the monitor's corner
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  framework::PhysicalPosition position;  // physical, on the desktop
  framework::LogicalSize size;
};
MainWindowPlacement main_window_placement(const framework::Monitor& monitor);

// Moves and resizes "main" on its monitor and logs the placement; nothing without either.
void place_main_window(const framework::AppHandle& app);

}  // namespace velka::lib
