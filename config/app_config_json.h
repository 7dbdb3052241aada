#pragma once

#include <string_view>

namespace velka::config {

// The built-in application configuration as JSON text.
extern const std::string_view kAppConfigJson;

}  // namespace velka::config
