#include "framework/json_read.h"

#include <fmt/format.h>

#include <set>

namespace velka::framework {

namespace {

// Reads a JSON text as events, keeping the member names of every open object, and stops at the
// first name an object gives twice.
class RepeatedMemberFinder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<RepeatedMember> found;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    open_.emplace_back(std::set<std::string>{});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override {
    open_.emplace_back(std::nullopt);
    return true;
  }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    if (open_.size() == 1) argument_ = name;
    if (open_.back()->insert(name).second) return true;
    found = RepeatedMember{open_.size() == 1 ? name : argument_, name};
    return false;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool close() {
    open_.pop_back();
    return true;
  }

  std::vector<std::optional<std::set<std::string>>> open_;  // member names; none for arrays
  std::string argument_;
};

}  // namespace

std::optional<RepeatedMember> find_repeated_member(std::string_view json_text) {
  RepeatedMemberFinder finder;
  nlohmann::json::sax_parse(json_text, &finder);
  return finder.found;
}

bool json_nested_deeper_than(std::string_view json_text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : json_text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

std::string json_too_deep_error() {
  return fmt::format("the call's JSON is nested deeper than {} levels", kMaxJsonDepth);
}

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
