#include "framework/json_read.h"

namespace velka::framework {

namespace errors = json_errors;

Read<std::string> read_string(const nlohmann::json& value) {
  if (!value.is_string()) return std::unexpected(errors::invalid_type(value, "a string"));
  return value.get<std::string>();
}

Read<bool> read_bool(const nlohmann::json& value) {
  if (!value.is_boolean()) return std::unexpected(errors::invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Read<double> read_f64(const nlohmann::json& value) {
  if (!value.is_number()) return std::unexpected(errors::invalid_type(value, "f64"));
  return value.get<double>();
}

std::map<std::string, const nlohmann::json*> sorted_members(const nlohmann::json& object) {
  std::map<std::string, const nlohmann::json*> members;
  for (auto it = object.begin(); it != object.end(); ++it) members[it.key()] = &it.value();
  return members;
}

}  // namespace velka::framework
