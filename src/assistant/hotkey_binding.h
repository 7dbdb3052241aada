// A hotkey binding of the assistant as the pages send and receive it.
#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velka::assistant {

enum class HotkeyKind { kChord, kDoubleTap, kHold };

struct HotkeyBinding {
  HotkeyKind kind = HotkeyKind::kChord;
  std::int32_t key_code = 0;
  std::vector<std::string> mods;
  std::string label;
  bool operator==(const HotkeyBinding&) const = default;
};

std::string to_json(const HotkeyBinding& binding);

// "chord", "double-tap", "hold".
std::string_view hotkey_kind_name(HotkeyKind kind);
// The kind named exactly `name`, or the variant error listing the three names.
std::expected<HotkeyKind, std::string> hotkey_kind_from_str(std::string_view name);

// A binding as an object {kind, keyCode, mods?, label?} or an array [kind, keyCode, mods?, label?].
std::expected<HotkeyBinding, std::string> read_hotkey_binding(const nlohmann::json& value);
std::expected<std::vector<HotkeyBinding>, std::string> read_hotkey_bindings(
    const nlohmann::json& value);

}  // namespace velka::assistant
