// The tray icon with its menu: back to the main window, a quick note that the pages start or stop,
// settings, and the application's way out.
#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "framework/tray.h"

namespace velka::lib {

inline constexpr std::string_view kTrayId = "velka-tray";
inline constexpr std::string_view kQuickNoteEvent = "velka:tray:quick-note";
inline constexpr std::string_view kStopNoteEvent = "velka:tray:stop-note";
inline constexpr std::string_view kSettingsEvent = "velka:tray:settings";
inline constexpr std::string_view kStartQuickNoteText = "Start Quick Note";
inline constexpr std::string_view kStopNoteText = "Stop Note";

// The quick-note item and whether a recording runs, as the pages last said.
struct TrayState {
  std::shared_ptr<framework::TrayMenuItem> quick_item;
  std::atomic<bool> recording{false};
};

// The 88 x 88 tray image: the brand mark in black, its shape carried by the alpha channel.
framework::Image tray_icon_image();

// Builds the menu, keeps TrayState and shows the icon "velka-tray"; the first error met.
std::expected<void, std::string> build_tray(const framework::AppHandle& app);

// The menu's handler, on the event loop's thread.
void on_tray_menu_event(const framework::AppHandle& app, const std::string& item_id);

// Shows, restores and focuses "main"; each request's failure is ignored.
void show_main_window(const framework::AppHandle& app);

// Stores whether a recording runs and sets the quick item's text to match.
void set_tray_recording(const framework::AppHandle& app, bool active);

}  // namespace velka::lib
