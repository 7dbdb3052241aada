/*
 * Converts hotkey bindings to and from JSON. Writing gives an object with four named members;
 * reading accepts that object or an array holding the same values in the same order. Both forms
 * share the readers for kind and modifiers, and the first problem found is returned as error text
 * in place of a binding.
 */
#include "assistant/hotkey_binding.h"

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/try.h"
#include "framework/json_read.h"

namespace velka::assistant {

using framework::Read;
using framework::read_integer;
using framework::read_sequence;
using framework::read_string;
using framework::sorted_members;
namespace errors = framework::json_errors;

std::string to_json(const HotkeyBinding& binding) {
  return base::JsonWriter()
      .begin_object()
      .key("kind")
      .string(hotkey_kind_name(binding.kind))
      .key("keyCode")
      .i64(binding.key_code)
      .key("mods")
      .string_array(binding.mods)
      .key("label")
      .string(binding.label)
      .end_object()
      .take();
}

std::string_view hotkey_kind_name(HotkeyKind kind) {
  switch (kind) {
    case HotkeyKind::kChord:
      return "chord";
    case HotkeyKind::kDoubleTap:
      return "double-tap";
    case HotkeyKind::kHold:
      return "hold";
  }
  return "chord";
}

std::expected<HotkeyKind, std::string> hotkey_kind_from_str(std::string_view name) {
  // Comparing with hotkey_kind_name keeps reading and writing on one spelling. A new kind must be
  // added to this list and to the error text below as well as to the switch.
  for (auto kind : {HotkeyKind::kChord, HotkeyKind::kDoubleTap, HotkeyKind::kHold}) {
    if (name == hotkey_kind_name(kind)) return kind;
  }
  return std::unexpected(errors::unknown_variant(name, "one of `chord`, `double-tap`, `hold`"));
}

namespace {

// A kind is its name, or an object whose single key is the name and whose value is null.
Read<HotkeyKind> read_kind(const nlohmann::json& value) {
  if (value.is_string()) return hotkey_kind_from_str(value.get_ref<const std::string&>());
  if (!value.is_object()) return std::unexpected(errors::invalid_type(value, "string or map"));
  // The object form must hold exactly one member, such as {"hold": null}. Its name is checked
  // before its value, so an unknown kind is reported even when the value is wrong too.
  if (value.size() != 1) {
    return std::unexpected(errors::invalid_value("map", "map with a single key"));
  }
  auto kind = hotkey_kind_from_str(value.begin().key());
  if (!kind) return kind;
  if (!value.begin().value().is_null()) {
    return std::unexpected(errors::invalid_type(value.begin().value(), "unit"));
  }
  return kind;
}

Read<std::vector<std::string>> read_mods(const nlohmann::json& value) {
  return read_sequence<std::string>(value, read_string);
}

Read<HotkeyBinding> read_binding_object(const nlohmann::json& value) {
  HotkeyBinding binding;
  // Flags record presence because a default in the binding can't be told from a value that was
  // given. Only kind and keyCode are required; label and mods keep the struct's defaults, and
  // members with other names are skipped.
  bool has_kind = false;
  bool has_key_code = false;
  for (const auto& [name, member] : sorted_members(value)) {
    if (name == "keyCode") {
      binding.key_code = VELKA_TRY(read_integer<std::int32_t>(*member, "i32"));
      has_key_code = true;
    } else if (name == "kind") {
      binding.kind = VELKA_TRY(read_kind(*member));
      has_kind = true;
    } else if (name == "label") {
      binding.label = VELKA_TRY(read_string(*member));
    } else if (name == "mods") {
      binding.mods = VELKA_TRY(read_mods(*member));
    }
  }
  if (!has_kind) return std::unexpected(errors::missing_field("kind"));
  if (!has_key_code) return std::unexpected(errors::missing_field("keyCode"));
  return binding;
}

Read<HotkeyBinding> read_binding_array(const nlohmann::json& value) {
  // Two elements are the least because kind and key code come first and are required. ["chord", 7]
  // is accepted with default mods and label, a third element sets mods and a fourth the label.
  if (value.size() < 2) {
    return std::unexpected(
        errors::invalid_length(value.size(), "struct HotkeyBinding with 4 elements"));
  }
  if (value.size() > 4) {
    return std::unexpected(errors::invalid_length(value.size(), "fewer elements in array"));
  }
  HotkeyBinding binding;
  binding.kind = VELKA_TRY(read_kind(value[0]));
  binding.key_code = VELKA_TRY(read_integer<std::int32_t>(value[1], "i32"));
  if (value.size() > 2) binding.mods = VELKA_TRY(read_mods(value[2]));
  if (value.size() > 3) binding.label = VELKA_TRY(read_string(value[3]));
  return binding;
}

}  // namespace

std::expected<HotkeyBinding, std::string> read_hotkey_binding(const nlohmann::json& value) {
  if (value.is_object()) return read_binding_object(value);
  if (value.is_array()) return read_binding_array(value);
  return std::unexpected(errors::invalid_type(value, "struct HotkeyBinding"));
}

std::expected<std::vector<HotkeyBinding>, std::string> read_hotkey_bindings(
    const nlohmann::json& value) {
  // One unreadable binding is not skipped here: it goes through the same reader as a single
  // binding, which reports an error.
  return read_sequence<HotkeyBinding>(value, read_hotkey_binding);
}

}  // namespace velka::assistant
