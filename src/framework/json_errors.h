// Reader error texts, worded as the JSON reader describes a mismatch of a value with the type
// that was expected.
#pragma once

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace velka::framework::json_errors {

// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence",
// "map"
std::string describe(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_type_found(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::string_view expected);

}  // namespace velka::framework::json_errors
