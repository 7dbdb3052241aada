#pragma once

#include <string_view>

namespace velka::config {

// The capability that every window of the application's pages holds, as JSON text.
extern const std::string_view kCapabilityJson;

}  // namespace velka::config
