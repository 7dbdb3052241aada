// The page bridge's script side: the object `window.__VELKA_BRIDGE__` injected at document start,
// and the scripts through which the host answers calls and delivers events.
#pragma once

#include <string>
#include <string_view>

#include "framework/command.h"

namespace velka::framework::gtk {

// The script message handler pages post their calls to.
inline constexpr std::string_view kBridgeChannel = "velkaBridge";
// The page's object that receives answers and events.
inline constexpr std::string_view kBridgeReceiver = "__VELKA_BRIDGE_RECEIVER__";

// The bridge of a page of window `label`; its calls carry `token`, which only this script knows.
std::string bridge_script(const std::string& label, const std::string& token);

// Settles the page's call `call_id` with `response`.
std::string settle_script(const std::string& call_id, const CommandResponse& response);

// Hands event `event` to the page's listeners.
std::string dispatch_script(const std::string& event, const std::string& payload_json);

}  // namespace velka::framework::gtk
