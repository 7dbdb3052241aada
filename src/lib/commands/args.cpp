#include "lib/commands/args.h"

#include <fmt/format.h>

#include <algorithm>

#include "framework/json_read.h"

namespace velka::lib::commands {

using framework::read_integer;

std::string Args::frame(std::string_view key, std::string_view reason) const {
  return framework::invalid_args_error(call_.name, key, reason);
}

Arg<const nlohmann::json*> Args::lookup(std::string_view key, bool optional) const {
  const auto* body = std::get_if<nlohmann::json>(&call_.body);
  if (body == nullptr) {
    return std::unexpected(frame(
        key, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                         "payload",
                         call_.name, key)));
  }
  // A body that is not an object has no keys.
  const nlohmann::json* value = nullptr;
  if (body->is_object()) {
    auto it = body->find(std::string(key));
    if (it != body->end()) value = &*it;
  }
  if (value == nullptr) {
    if (optional) return nullptr;
    return std::unexpected(
        frame(key, fmt::format("command {} missing required key {}", call_.name, key)));
  }
  if (optional && value->is_null()) return nullptr;
  return value;
}

template <typename T, typename F>
Arg<T> Args::required(std::string_view key, F&& read) const {
  auto value = lookup(key, false);
  if (!value) return std::unexpected(std::move(value.error()));
  auto result = read(**value);
  if (!result) return std::unexpected(frame(key, result.error()));
  return std::move(*result);
}

template <typename T, typename F>
Arg<std::optional<T>> Args::optional(std::string_view key, F&& read) const {
  auto value = lookup(key, true);
  if (!value) return std::unexpected(std::move(value.error()));
  if (*value == nullptr) return std::optional<T>();
  auto result = read(**value);
  if (!result) return std::unexpected(frame(key, result.error()));
  return std::optional<T>(std::move(*result));
}

namespace {

template <typename T>
auto integer(std::string_view name) {
  return [name](const nlohmann::json& v) { return read_integer<T>(v, name); };
}

framework::Read<std::string> read_name(const nlohmann::json& value) {
  auto text = framework::read_string(value);
  if (text && std::ranges::any_of(*text, [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    return std::unexpected(std::string("a name holds a control character"));
  }
  return text;
}

framework::Read<std::string> read_path_text(const nlohmann::json& value) {
  auto text = framework::read_string(value);
  if (text && text->find('\0') != std::string::npos) {
    return std::unexpected(std::string("a path holds a NUL byte"));
  }
  return text;
}

}  // namespace

Arg<std::string> Args::text(std::string_view key) const {
  return required<std::string>(key, framework::read_string);
}
Arg<std::string> Args::name(std::string_view key) const {
  return required<std::string>(key, read_name);
}
Arg<bool> Args::boolean(std::string_view key) const {
  return required<bool>(key, framework::read_bool);
}
Arg<double> Args::f64(std::string_view key) const {
  return required<double>(key, framework::read_f64);
}
Arg<std::int32_t> Args::i32(std::string_view key) const {
  return required<std::int32_t>(key, integer<std::int32_t>("i32"));
}
Arg<std::uint32_t> Args::u32(std::string_view key) const {
  return required<std::uint32_t>(key, integer<std::uint32_t>("u32"));
}
Arg<std::int64_t> Args::i64(std::string_view key) const {
  return required<std::int64_t>(key, integer<std::int64_t>("i64"));
}
Arg<std::uint64_t> Args::u64(std::string_view key) const {
  return required<std::uint64_t>(key, integer<std::uint64_t>("u64"));
}
Arg<std::optional<std::string>> Args::optional_text(std::string_view key) const {
  return optional<std::string>(key, framework::read_string);
}
Arg<std::optional<bool>> Args::optional_bool(std::string_view key) const {
  return optional<bool>(key, framework::read_bool);
}
Arg<std::optional<std::int32_t>> Args::optional_i32(std::string_view key) const {
  return optional<std::int32_t>(key, integer<std::int32_t>("i32"));
}
Arg<std::optional<std::int64_t>> Args::optional_i64(std::string_view key) const {
  return optional<std::int64_t>(key, integer<std::int64_t>("i64"));
}
Arg<std::vector<std::uint8_t>> Args::byte_list(std::string_view key) const {
  return required<std::vector<std::uint8_t>>(key, [](const nlohmann::json& v) {
    return framework::read_sequence<std::uint8_t>(v, integer<std::uint8_t>("u8"));
  });
}
Arg<std::vector<std::int64_t>> Args::id_list(std::string_view key) const {
  return required<std::vector<std::int64_t>>(key, [](const nlohmann::json& v) {
    return framework::read_sequence<std::int64_t>(v, integer<std::int64_t>("i64"));
  });
}
Arg<std::optional<std::vector<std::string>>> Args::optional_path_list(std::string_view key) const {
  return optional<std::vector<std::string>>(key, [](const nlohmann::json& v) {
    return framework::read_sequence<std::string>(v, read_path_text);
  });
}
Arg<std::vector<assistant::HotkeyBinding>> Args::hotkey_list(std::string_view key) const {
  return required<std::vector<assistant::HotkeyBinding>>(key, assistant::read_hotkey_bindings);
}
Arg<std::optional<std::vector<assistant::HotkeyBinding>>> Args::optional_hotkey_list(
    std::string_view key) const {
  return optional<std::vector<assistant::HotkeyBinding>>(key, assistant::read_hotkey_bindings);
}
Arg<ReminderInput> Args::reminder(std::string_view key) const {
  return required<ReminderInput>(key, read_reminder_input);
}

}  // namespace velka::lib::commands
