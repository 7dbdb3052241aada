// The task that "add_task_to_things" and "add_task_to_reminders" receive.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace velka::lib::commands {

struct ReminderInput {
  std::string title;
  std::optional<std::string> notes;
  std::optional<std::string> due_iso;
  std::optional<std::uint8_t> priority;
};

// An object {title, notes?, dueIso?, priority?} or an array [title, notes, dueIso, priority].
std::expected<ReminderInput, std::string> read_reminder_input(const nlohmann::json& value);

}  // namespace velka::lib::commands
