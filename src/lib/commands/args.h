// Reading a command's named arguments from its call, with the dispatcher's error frames.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/hotkey_binding.h"
#include "framework/app.h"
#include "framework/command.h"
#include "lib/commands/reminder_input.h"

namespace velka::lib::commands {

template <typename T>
using Arg = std::expected<T, std::string>;

class Args {
 public:
  explicit Args(const framework::CommandCall& call) : call_(call) {}

  Arg<std::string> text(std::string_view key) const;
  // A name (of an application, a window): text without control characters.
  Arg<std::string> name(std::string_view key) const;
  Arg<bool> boolean(std::string_view key) const;
  Arg<double> f64(std::string_view key) const;
  Arg<std::int32_t> i32(std::string_view key) const;
  Arg<std::uint32_t> u32(std::string_view key) const;
  Arg<std::int64_t> i64(std::string_view key) const;
  Arg<std::uint64_t> u64(std::string_view key) const;
  Arg<std::optional<std::string>> optional_text(std::string_view key) const;
  Arg<std::optional<bool>> optional_bool(std::string_view key) const;
  Arg<std::optional<std::int32_t>> optional_i32(std::string_view key) const;
  Arg<std::optional<std::int64_t>> optional_i64(std::string_view key) const;
  Arg<std::vector<std::uint8_t>> byte_list(std::string_view key) const;
  Arg<std::vector<std::int64_t>> id_list(std::string_view key) const;
  // Paths the body only compares: texts without a NUL byte (a path to open is refused by the
  // recording module's path guard, with its command's frame).
  Arg<std::optional<std::vector<std::string>>> optional_path_list(std::string_view key) const;
  Arg<std::vector<assistant::HotkeyBinding>> hotkey_list(std::string_view key) const;
  Arg<std::optional<std::vector<assistant::HotkeyBinding>>> optional_hotkey_list(
      std::string_view key) const;
  Arg<ReminderInput> reminder(std::string_view key) const;

  // The hidden `state` argument: a value managed by the application.
  template <typename T>
  Arg<std::shared_ptr<T>> state(const framework::AppHandle& app, std::string_view key) const {
    if (auto value = app.try_state<T>()) return value;
    return std::unexpected(framework::state_not_managed_error(typeid(T), key, call_.name));
  }

 private:
  // The value under `key`: nullptr when absent (or null, for optional keys); an error when the
  // body is raw bytes or a required key is missing.
  Arg<const nlohmann::json*> lookup(std::string_view key, bool optional) const;
  template <typename T, typename F>
  Arg<T> required(std::string_view key, F&& read) const;
  template <typename T, typename F>
  Arg<std::optional<T>> optional(std::string_view key, F&& read) const;
  std::string frame(std::string_view key, std::string_view reason) const;

  const framework::CommandCall& call_;
};

}  // namespace velka::lib::commands
