// Exact JSON text for command answers and event payloads: field order as written, floats in their
// shortest round-trip form, control characters escaped in short or \u00xx form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velka::base {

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

}  // namespace velka::base
