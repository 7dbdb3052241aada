/*
 * Takes JSON text to checked values. The depth scan works on raw text, so it can refuse a call
 * before parse_noting_repeats() builds anything; that parse yields the value and the first
 * repeated name together. The typed reads and sorted_members() then work on the parsed value.
 */
#include "framework/json_read.h"

#include <fmt/format.h>

#include <functional>
#include <set>

namespace velka::framework {

namespace {

// Follows a parse's events, keeping the member names of every open object, and notes the first
// name an object gives twice.
class RepeatedMemberWatch {
 public:
  std::optional<RepeatedMember> found;

  bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    switch (event) {
      case Event::object_start:
        open_.emplace_back(std::set<std::string>{});
        break;
      case Event::array_start:
        open_.emplace_back(std::nullopt);
        break;
      case Event::object_end:
      case Event::array_end:
        open_.pop_back();
        break;
      case Event::key:
        note(parsed.get_ref<const std::string&>());
        break;
      case Event::value:
        break;
    }
    // Returning false would make the parser drop the value just read.
    return true;
  }

 private:
  void note(const std::string& name) {
    // Size 1 means a top-level member, so its name is remembered for repeats further down:
    // {"a":{"b":1,"b":2}} gives argument "a", name "b". Under a top-level array it stays empty.
    if (open_.size() == 1) argument_ = name;
    if (open_.back()->insert(name).second || found) return;
    found = RepeatedMember{open_.size() == 1 ? name : argument_, name};
  }

  std::vector<std::optional<std::set<std::string>>> open_;  // member names; none for arrays
  std::string argument_;
};

}  // namespace

ParsedJson parse_noting_repeats(std::string_view json_text) {
  RepeatedMemberWatch watch;
  // The parser copies its callback; std::ref makes it fill this watch, not a copy whose result
  // would be lost.
  auto value = nlohmann::json::parse(json_text, std::ref(watch), false);
  return ParsedJson{std::move(value), std::move(watch.found)};
}

// Exactly max_depth levels pass: with a limit of 1, "[1]" gives false and "[[1]]" gives true at
// the second bracket.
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
  // Integers pass too, so 5 reads as 5.0.
  if (!value.is_number()) return std::unexpected(errors::invalid_type(value, "f64"));
  return value.get<double>();
}

// The pointers refer into `object`, which must outlive the map and stay unmodified.
std::map<std::string, const nlohmann::json*> sorted_members(const nlohmann::json& object) {
  std::map<std::string, const nlohmann::json*> members;
  for (auto it = object.begin(); it != object.end(); ++it) members[it.key()] = &it.value();
  return members;
}

}  // namespace velka::framework
