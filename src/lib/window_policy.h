// What closing a window means, and quitting: the main window hides instead of closing until Quit
// was chosen; the assistant bar only hides.
#pragma once

#include <expected>
#include <string>

#include "framework/app.h"
#include "framework/window.h"

namespace velka::lib {

// The framework's window-event handler: acts on close requests only.
void on_window_event(const framework::AppHandle& app, const std::string& label,
                     const framework::WindowEvent& event);

// Stops and finalises an armed take, so that ending the process loses no recording.
void finish_recording(const framework::AppHandle& app);

// Sets the quit flag, finishes a running recording, and ends the application with exit code 0.
void quit(const framework::AppHandle& app);

// Makes SIGTERM, SIGINT and SIGHUP quit as the tray's Quit does; a second signal ends the process
// at once. For the programs: tests that share a process leave the signals alone.
std::expected<void, std::string> quit_on_signals(const framework::AppHandle& app);

}  // namespace velka::lib
