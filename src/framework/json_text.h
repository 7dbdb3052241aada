// Exact JSON text for command answers and event payloads: field order as written, floats in their
// shortest round-trip form, control characters escaped in short or \u00xx form.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velka::framework {

// The JSON string literal of `text`, quotes included.
std::string json_quote(std::string_view text);
// Shortest decimal that reads back as the same double; whole numbers get ".0"; non-finite is null.
std::string json_f64(double value);
// Shortest decimal that reads back as the same float (0.1f is "0.1"); non-finite is null.
std::string json_f32(float value);

// Compact writer. Objects and arrays nest; commas are placed by the writer.
class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  JsonWriter& optional_string(const std::optional<std::string>& text);
  JsonWriter& boolean(bool value);
  JsonWriter& i64(std::int64_t value);
  JsonWriter& u64(std::uint64_t value);
  JsonWriter& f64(double value);
  JsonWriter& f32(float value);
  JsonWriter& null();
  // Inserts already-written JSON text as one value.
  JsonWriter& raw(std::string_view json);
  JsonWriter& string_array(const std::vector<std::string>& items);

  std::string take() { return std::move(out_); }

 private:
  void before_value();
  std::string out_;
  std::vector<bool> first_in_scope_;
  bool after_key_ = false;
};

// Reader error texts, worded as the JSON reader describes a mismatch.
namespace json_errors {
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence",
// "map"
std::string describe(const nlohmann::json& value);
std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_type_found(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t n, std::string_view expected);
std::string missing_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::string_view expected);
}  // namespace json_errors

}  // namespace velka::framework
