/*
 * Runs the start-up steps in a fixed order, places the main window and prints the debug lines that
 * pages send. The steps are std::function values, so setup_app skips the empty ones and callers
 * can swap in their own. A tray error is only logged, whereas a detector error ends the sequence
 * early. Placement is worked out in logical units by a function that touches no window, then
 * converted to physical ones and applied.
 */
#include "lib/setup.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "assistant/setup.h"
#include "base/log_text.h"
#include "framework/plugins/deep_link.h"
#include "lib/tray.h"
#include "meeting_detector/meeting_detector.h"

namespace velka::lib {

namespace {

constexpr std::string_view kMainLabel = "main";
constexpr std::string_view kDebugLogEvent = "activity://debug-log";
constexpr int kFatalExitCode = 101;

// `value` truncated toward zero and clamped to T's range.
template <typename T>
T saturate(double value) {
  // NaN would pass through clamp, and converting it to an integer is undefined, so it becomes 0.
  // Otherwise -3.7 gives -3, and 1e12 gives 2147483647 for int32_t.
  if (std::isnan(value)) return 0;
  const double low = static_cast<double>(std::numeric_limits<T>::min());
  const double high = static_cast<double>(std::numeric_limits<T>::max());
  return static_cast<T>(std::clamp(std::trunc(value), low, high));
}

// `text` cut to at most `limit` bytes at a UTF-8 character boundary, with a note of the cut.
std::string capped(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut moves
  // back, so a three-byte character starting at byte 8191 with a limit of 8192 is dropped whole.
  // The note is added on top of the limit.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  const std::size_t cut = text.size() - end;
  text.resize(end);
  return text + fmt::format("\u2026 ({} bytes cut)", cut);
}

void on_debug_log_event(const framework::Event& event) {
  fmt::print(stderr, "{}\n", debug_log_text(event.payload_json));
}

}  // namespace

std::string debug_log_text(std::string_view payload_json) {
  // With exceptions turned off, malformed input gives a discarded value. That is not a string, so
  // the raw payload is printed instead.
  const auto parsed = nlohmann::json::parse(payload_json, nullptr, false);
  const std::string text =
      parsed.is_string() ? parsed.get<std::string>() : std::string(payload_json);
  // Escaping comes first because it can lengthen the text; the limit then applies to what is
  // really printed.
  return capped(base::escape_controls(text), kDebugLogLimit);
}

// For a 2880 x 1800 monitor at scale 2, the logical screen is 1440 x 900. The height becomes
// min(820, 900) = 820 and x becomes 1440 - 466 = 974, where 466 is the width of 450 plus the
// margin of 16. The physical position is then (1948, 80) from the monitor's corner.
MainWindowPlacement main_window_placement(const framework::Monitor& monitor) {
  const double scale = monitor.scale_factor;
  MainWindowPlacement placement;
  placement.screen_width = saturate<std::int32_t>(monitor.size.width / scale);
  placement.screen_height = saturate<std::int32_t>(monitor.size.height / scale);
  placement.width = 450;
  placement.height = saturate<std::int32_t>(std::min(placement.screen_height - 80.0, 900.0));
  placement.x = saturate<std::int32_t>(placement.screen_width - 466.0);
  placement.y = 40;
  placement.position = {
      saturate<std::int32_t>(monitor.position.x + std::trunc(placement.x * scale)),
      saturate<std::int32_t>(monitor.position.y + std::trunc(placement.y * scale))};
  // On a screen less than 80 units high the computed height is negative; the size sent to the
  // window stops at 0, while placement.height keeps the negative value.
  placement.size = {static_cast<double>(placement.width),
                    static_cast<double>(std::max(placement.height, 0))};
  return placement;
}

void place_main_window(const framework::AppHandle& app) {
  const std::string label(kMainLabel);
  if (!app.has_window(label)) return;
  auto& windows = app.windows();
  const auto monitor = windows.current_monitor(label);
  // Two layers are tested: the query may fail, or it may succeed without finding a monitor.
  if (!monitor || !*monitor) return;
  const auto placement = main_window_placement(**monitor);
  (void)windows.set_physical_position(label, placement.position);
  (void)windows.set_size(label, placement.size);
  fmt::print("[Window] Positioned at ({}, {}), size {}\u00d7{} (screen {}\u00d7{}, scale {})\n",
             placement.x, placement.y, placement.width, placement.height, placement.screen_width,
             placement.screen_height, (*monitor)->scale_factor);
}

SetupSteps default_setup_steps(bool claim_desktop) {
  SetupSteps steps;
  if (claim_desktop) {
    steps.register_schemes = [](const framework::AppHandle& app) {
      if (const auto links = app.try_state<framework::plugins::DeepLinks>()) {
        (void)links->register_all(app);
      }
    };
  }
  steps.build_tray = build_tray;
  steps.start_meeting_detector = meeting_detector::spawn_meeting_detector;
  steps.open_activity_store = assistant::open_and_manage;
  return steps;
}

void setup_app(const framework::AppHandle& app, const SetupSteps& steps,
               std::shared_ptr<std::atomic<bool>> recording_active) {
  if (steps.register_schemes) steps.register_schemes(app);
  if (steps.build_tray) {
    if (auto tray = steps.build_tray(app); !tray) {
      fmt::print(stderr, "[Tray] Failed to build tray icon: {}\n", tray.error());
    }
  }
  app.listen(std::string(kDebugLogEvent), on_debug_log_event);
  if (steps.start_meeting_detector) {
    // The return keeps the store and window steps from running once the exit has been requested.
    if (auto started = steps.start_meeting_detector(app, std::move(recording_active)); !started) {
      fmt::print(stderr, "{}\n", started.error());
      app.exit(kFatalExitCode);
      return;
    }
  }
  if (steps.open_activity_store) steps.open_activity_store(app);
  place_main_window(app);
}

}  // namespace velka::lib
