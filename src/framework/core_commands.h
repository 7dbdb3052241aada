// The framework's own page commands, on any backend: window requests and queries
// ("plugin:window|..."), creating windows ("plugin:webview|create_webview_window"), listening to
// events ("plugin:event|listen" / "unlisten") and the application's name and version
// ("plugin:app|...").
#pragma once

#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "framework/app.h"
#include "framework/window.h"

namespace velka::framework {

void register_core_commands(const AppHandle& app);

// The window a page asks for: the `options` of "plugin:webview|create_webview_window".
std::expected<WindowConfig, std::string> window_config_from_options(const nlohmann::json& options);

// The JSON form of a monitor as pages see it (physical pixels).
std::string monitor_json(const Monitor& monitor);

}  // namespace velka::framework
