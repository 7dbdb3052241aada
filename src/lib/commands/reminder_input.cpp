/*
 * Turns a JSON value into a ReminderInput, from either an object with named members or an array in
 * fixed order. The entry function picks the reader by the value's type, and each reader fills the
 * fields one by one and stops at the first error. Both use the same helpers for optional fields,
 * so null means absent in either form.
 */
#include "lib/commands/reminder_input.h"

#include <nlohmann/json.hpp>

#include "base/try.h"
#include "framework/json_read.h"

namespace velka::lib::commands {

namespace {

using framework::Read;
using framework::read_integer;
using framework::read_string;
using framework::sorted_members;
namespace errors = framework::json_errors;

// Null becomes an empty optional, while an empty string stays a present value; other types are
// errors.
Read<std::optional<std::string>> read_optional_string(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  auto text = read_string(value);
  if (!text) return std::unexpected(std::move(text.error()));
  return std::optional<std::string>(std::move(*text));
}

// Null means that no priority was given, which stays distinct from a priority of 0.
Read<std::optional<std::uint8_t>> read_priority(const nlohmann::json& value) {
  if (value.is_null()) return std::nullopt;
  auto number = read_integer<std::uint8_t>(value, "u8");
  if (!number) return std::unexpected(std::move(number.error()));
  return std::optional<std::uint8_t>(*number);
}

Read<ReminderInput> read_reminder_object(const nlohmann::json& value) {
  ReminderInput reminder;
  bool has_title = false;
  // The sorted order makes the reported error predictable: if notes and title are both bad, notes
  // is reported. Names not listed here are skipped without an error.
  for (const auto& [name, member] : sorted_members(value)) {
    if (name == "dueIso") {
      reminder.due_iso = VELKA_TRY(read_optional_string(*member));
    } else if (name == "notes") {
      reminder.notes = VELKA_TRY(read_optional_string(*member));
    } else if (name == "priority") {
      reminder.priority = VELKA_TRY(read_priority(*member));
    } else if (name == "title") {
      reminder.title = VELKA_TRY(read_string(*member));
      has_title = true;
    }
  }
  // A flag is used because an empty title is accepted, so the text alone could not show that the
  // member was missing.
  if (!has_title) return std::unexpected(errors::missing_field("title"));
  return reminder;
}

// Positions carry the meaning, so all four elements must be there and an absent option is written
// as null, as in ["Call", null, null, null].
Read<ReminderInput> read_reminder_array(const nlohmann::json& value) {
  if (value.size() < 4) {
    return std::unexpected(
        errors::invalid_length(value.size(), "struct ReminderInput with 4 elements"));
  }
  if (value.size() > 4) {
    return std::unexpected(errors::invalid_length(value.size(), "fewer elements in array"));
  }
  ReminderInput reminder;
  reminder.title = VELKA_TRY(read_string(value[0]));
  reminder.notes = VELKA_TRY(read_optional_string(value[1]));
  reminder.due_iso = VELKA_TRY(read_optional_string(value[2]));
  reminder.priority = VELKA_TRY(read_priority(value[3]));
  return reminder;
}

}  // namespace

std::expected<ReminderInput, std::string> read_reminder_input(const nlohmann::json& value) {
  if (value.is_object()) return read_reminder_object(value);
  if (value.is_array()) return read_reminder_array(value);
  return std::unexpected(errors::invalid_type(value, "struct ReminderInput"));
}

}  // namespace velka::lib::commands
