/*
 * Builds JSON text by appending to one string. The value methods go through raw, and raw, key and
 * the begin methods call before_value first, which decides whether a comma is due. That decision
 * rests on a stack with one flag per open object or array and on a flag saying that a key was just
 * written. Calls have to come in valid JSON order, since the writer does not check it.
 */
#include "base/json_text.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

namespace velka::base {

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // The cast matters where char is signed: bytes of a multi-byte UTF-8 character would be
        // negative and be escaped instead of copied.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

namespace {

template <typename Float>
std::string shortest(Float value) {
  // JSON has no notation for infinity or NaN.
  if (!std::isfinite(value)) return "null";
  std::array<char, 64> buf{};
  // Without a format argument to_chars picks the shorter of fixed and scientific notation, so
  // 100000.0 comes out as "1e+05".
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), end);
  // Exponents carry no "+" and no leading zeros ("1e21", "1.5e-7"); a whole number keeps a
  // fraction so it reads back as a float.
  if (auto e = text.find('e'); e != std::string::npos) {
    // Takes "1e+05" to "1e05" and then "1e5". For a negative exponent the "-" is stepped over and
    // kept. The loop leaves at least one digit.
    std::size_t digits = e + 1;
    if (text[digits] == '+') {
      text.erase(digits, 1);
    } else if (text[digits] == '-') {
      ++digits;
    }
    while (text.size() > digits + 1 && text[digits] == '0') text.erase(digits, 1);
  }
  // 3.0 arrives here as "3" and becomes "3.0"; "1e5" stays as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

std::string json_f64(double value) { return shortest(value); }
std::string json_f32(float value) { return shortest(value); }

// For {"a":1,"b":2}, key "a" finds the flag true, writes no comma and clears it; the value 1 only
// resets after_key_; key "b" finds the flag false and writes the comma. At top level the stack is
// empty and no comma is written.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_in_scope_.empty()) {
    if (!first_in_scope_.back()) out_.push_back(',');
    first_in_scope_.back() = false;
  }
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_.push_back('{');
  first_in_scope_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_.push_back('}');
  // Needs a matching begin, as pop_back on an empty vector is undefined. The enclosing scope's
  // flag was already cleared when this object began.
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_.push_back('[');
  first_in_scope_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_.push_back(']');
  first_in_scope_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  out_ += json_quote(name);
  out_.push_back(':');
  // Set after the name is written, so that the next value follows the colon without a comma.
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

JsonWriter& JsonWriter::string(std::string_view text) { return raw(json_quote(text)); }

JsonWriter& JsonWriter::optional_string(const std::optional<std::string>& text) {
  return text ? string(*text) : null();
}

JsonWriter& JsonWriter::boolean(bool value) { return raw(value ? "true" : "false"); }
JsonWriter& JsonWriter::i64(std::int64_t value) { return raw(std::to_string(value)); }
JsonWriter& JsonWriter::u64(std::uint64_t value) { return raw(std::to_string(value)); }
JsonWriter& JsonWriter::f64(double value) { return raw(json_f64(value)); }
JsonWriter& JsonWriter::f32(float value) { return raw(json_f32(value)); }
JsonWriter& JsonWriter::null() { return raw("null"); }

JsonWriter& JsonWriter::string_array(const std::vector<std::string>& items) {
  begin_array();
  for (const auto& item : items) string(item);
  return end_array();
}

}  // namespace velka::base
