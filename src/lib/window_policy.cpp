/*
 * Decides whether a close request hides or closes a window, and runs the orderly exit. The tray's
 * Quit and the quit signals share one path: set the quit flag, finish the take, then exit. The
 * close handler reads that flag.
 */
#include "lib/window_policy.h"

#include <fmt/format.h>

#include "assistant/brimwatch_window.h"
#include "base/log_text.h"
#include "lib/quit_flag.h"
#include "recording/recording_manager.h"

namespace velka::lib {

void on_window_event(const framework::AppHandle& app, const std::string& label,
                     const framework::WindowEvent& event) {
  if (event.kind != framework::WindowEventKind::kCloseRequested) return;
  if (label == assistant::kBrimwatchLabel) {
    *event.prevent_close = true;
    assistant::brimwatch_window_reset(app);
  } else if (label == "main") {
    const auto quit_flag = app.try_state<QuitFlag>();
    // Leaving prevent_close untouched lets the close go ahead; without a managed flag the window
    // is hidden instead.
    if (quit_flag && quit_flag->quitting.load()) return;
    *event.prevent_close = true;
    (void)app.windows().hide(label);
  }
}

void finish_recording(const framework::AppHandle& app) {
  const auto manager = app.try_state<recording::RecordingManager>();
  // With no manager or no active recording there is nothing to stop, so calling this again after a
  // successful stop is harmless once the flag has cleared.
  if (!manager || !manager->recording_active()->load()) return;
  if (auto stopped = manager->stop()) {
    fmt::print("[Recording] Take finished before exit: {}\n",
               base::escape_controls(stopped->file_path));
  } else {
    fmt::print(stderr, "[Recording] Could not finish the take before exit: {}\n", stopped.error());
  }
}

void quit(const framework::AppHandle& app) {
  // The flag is set first, so a close request that arrives during the exit is not turned into a
  // hide.
  if (const auto quit_flag = app.try_state<QuitFlag>()) quit_flag->quitting.store(true);
  finish_recording(app);
  app.exit(0);
}

std::expected<void, std::string> quit_on_signals(const framework::AppHandle& app) {
  return app.windows().on_quit_signal([app](int signal) {
    fmt::print("[App] {} received — quitting\n", framework::quit_signal_name(signal));
    quit(app);
  });
}

}  // namespace velka::lib
