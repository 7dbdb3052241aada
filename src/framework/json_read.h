// Typed reads of single JSON values, failing with the JSON reader's wording of the mismatch.
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json_errors.h"

namespace velka::framework {

template <typename T>
using Read = std::expected<T, std::string>;

Read<std::string> read_string(const nlohmann::json& value);
Read<bool> read_bool(const nlohmann::json& value);
Read<double> read_f64(const nlohmann::json& value);

// An integer of type T; `expected` names the type in errors ("i32", "u8", ...).
template <typename T>
Read<T> read_integer(const nlohmann::json& value, std::string_view expected) {
  namespace errors = json_errors;
  using Limits = std::numeric_limits<T>;
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(Limits::max())) {
      return std::unexpected(errors::invalid_value(errors::describe(value), expected));
    }
    return static_cast<T>(n);
  }
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    const bool below = Limits::is_signed ? n < static_cast<std::int64_t>(Limits::min()) : n < 0;
    const bool above =
        n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(Limits::max());
    if (below || above) {
      return std::unexpected(errors::invalid_value(errors::describe(value), expected));
    }
    return static_cast<T>(n);
  }
  return std::unexpected(errors::invalid_type(value, expected));
}

// The deepest nesting of arrays and objects that a call's JSON may have. Copies and dumps of a
// value recurse once per level, so deeper texts are refused before any of that runs.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Whether `json_text` nests arrays and objects deeper than `max_depth`. A scan of the text alone,
// without recursion, whatever its depth; brackets inside strings do not count.
bool json_nested_deeper_than(std::string_view json_text, std::size_t max_depth);

// The refusal of such a call: "the call's JSON is nested deeper than 64 levels".
std::string json_too_deep_error();

// A member name that a JSON text gives twice in one object, of which a parsed value keeps only
// the last: the top-level member it lies in (the name itself at the top level, empty when the top
// level is not an object) and the name.
struct RepeatedMember {
  std::string argument;
  std::string name;
  bool operator==(const RepeatedMember&) const = default;
};
// A JSON text read in one pass: its value (discarded for text that is not JSON) and the first
// repeated member, if any.
struct ParsedJson {
  nlohmann::json value;
  std::optional<RepeatedMember> repeated;
};
ParsedJson parse_noting_repeats(std::string_view json_text);

// An object's members in the byte order of their names, as the reader visits them.
std::map<std::string, const nlohmann::json*> sorted_members(const nlohmann::json& object);

// Each element read with `read_element`; the first failure ends the read.
template <typename T, typename F>
Read<std::vector<T>> read_sequence(const nlohmann::json& value, F&& read_element) {
  if (!value.is_array()) {
    return std::unexpected(json_errors::invalid_type(value, "a sequence"));
  }
  std::vector<T> items;
  items.reserve(value.size());
  for (const auto& element : value) {
    auto item = read_element(element);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace velka::framework
