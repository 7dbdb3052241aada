/*
 * Builds the messages that typed JSON reads return when a value does not fit. describe() puts the
 * found value into words, and invalid_type() hands that text to invalid_type_found(), which also
 * takes text the caller has prepared.
 */
#include "framework/json_errors.h"

#include <fmt/format.h>

#include <cstdint>
#include <nlohmann/json.hpp>

#include "base/json_text.h"

namespace velka::framework::json_errors {

std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    // Kept apart from the signed case because values above the int64 maximum, such as
    // 18446744073709551615, would come out wrong through a signed read.
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", base::json_f64(value.get<double>()));
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", base::json_quote(value.get_ref<const std::string&>()));
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    // Reached by binary values and by the discarded value that a failed parse leaves.
    default:
      return "unknown";
  }
}

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return invalid_type_found(describe(found), expected);
}

std::string invalid_type_found(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

// The caller supplies the description: 300 read as "u8" gives "invalid value: integer `300`,
// expected u8".
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string unknown_variant(std::string_view name, std::string_view expected) {
  return fmt::format("unknown variant `{}`, expected {}", name, expected);
}

}  // namespace velka::framework::json_errors
