// Program start-up: the recording engine, the framework's builder with its plug-ins, state and
// handlers, and the configuration. The desktop program (main.cpp) adds the GTK backend and runs the
// event loop; tools and tests run the same application on the headless backend.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/assets.h"
#include "framework/plugins/dialog.h"

namespace velka::lib {

// Whether the application joins the user's desktop session: the program itself keeps a single
// instance and registers its URL scheme; tools and tests stay private to their process.
enum class Session { kPrivate, kDesktop };

// Settings that replace the built-in configuration's for the plug-ins they name, for builds of the
// application that talk to other services (the stand-in build's updater).
using PluginSettings = std::map<std::string, nlohmann::json>;

// Steps 1 to 9 of start-up on `backend`: everything up to, not including, the event loop. The
// dialog plug-in shows `file_dialogs`; the windows show `pages`, the embedded web interface when
// none are given; `plugin_settings` replace the configuration's settings of those plug-ins.
std::expected<framework::App, std::string> build_application(
    std::unique_ptr<framework::Backend> backend, std::vector<std::string> args,
    Session session = Session::kPrivate,
    framework::plugins::FileDialogs file_dialogs = framework::plugins::displayless_file_dialogs(),
    const framework::EmbeddedAssetTable* pages = nullptr,
    const PluginSettings& plugin_settings = {});

}  // namespace velka::lib
