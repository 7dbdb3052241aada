// The page bridge's script side: the object `window.__VELKA_BRIDGE__` injected at document start,
// and the scripts through which the host answers calls and delivers events.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/command.h"

namespace velka::framework::gtk {

// The script message handler pages post their calls to.
inline constexpr std::string_view kBridgeChannel = "velkaBridge";
// The page's object that receives answers and events.
inline constexpr std::string_view kBridgeReceiver = "__VELKA_BRIDGE_RECEIVER__";
// Where under the application's origin a page fetches the bytes answer of a call, by its name.
inline constexpr std::string_view kParcelPath = "/__velka/parcel/";

// The bridge of a page of window `label`; its calls carry `token`, which only this script knows.
std::string bridge_script(const std::string& label, const std::string& token);

// Settles the page's call `call_id` with `response`. Raw bytes do not travel in the script: `park`
// keeps them and answers the name under which the page fetches them from kParcelPath.
std::string settle_script(const std::string& call_id, CommandResponse response,
                          const std::function<std::string(Bytes)>& park);

// Hands event `event` to the page's listeners.
std::string dispatch_script(const std::string& event, const std::string& payload_json);

}  // namespace velka::framework::gtk
