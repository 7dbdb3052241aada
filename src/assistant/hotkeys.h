// The assistant's hotkeys: modifier names, labels, validation of a new set, and the numbered
// presets of the older one-hotkey setting. Key codes are macOS virtual key codes.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "assistant/hotkey_binding.h"

namespace velka::assistant {

using HotkeyList = std::vector<HotkeyBinding>;

// The bindings of the three slots: open the assistant bar, dictate, polish the focused text box.
struct HotkeySlots {
  HotkeyList hud;
  HotkeyList dictation;
  HotkeyList field;
  bool operator==(const HotkeySlots&) const = default;
};

// Known names mapped ("cmd" and "meta" to "command", "ctrl" to "control", "alt" to "option"),
// others dropped, each kept once, in byte order.
std::vector<std::string> normalize_modifiers(const std::vector<std::string>& mods);

// The key part of a label: "A", "Space", "Left Option", or "Key {code}" for unnamed codes.
std::string key_code_label(std::int32_t key_code);

// A binding with normalised modifiers and its label built from kind, key and modifiers.
HotkeyBinding make_hotkey_binding(HotkeyKind kind, std::int32_t key_code,
                                  const std::vector<std::string>& mods);
// `binding` rebuilt: the label it came with is replaced.
HotkeyBinding rebuild_hotkey_binding(const HotkeyBinding& binding);

HotkeySlots default_hotkey_slots();

// Keeps the first binding of each slot, rebuilt, and refuses a hold for `field` and a dictation
// binding equal to the `hud` or `field` one.
std::expected<HotkeySlots, std::string> validate_hotkey_bindings(const HotkeySlots& slots);

// The one-element `hud` list of preset `trigger` (0, 1 or 2); the default `hud` list otherwise.
HotkeyList hud_binding_for_trigger(std::int32_t trigger);
// The preset number that describes `hud`: 0 for a chord on Space, 1 or 2 for a double-tap on the
// left or right Option key, 1 for anything else.
std::int32_t legacy_hotkey_trigger(const HotkeyList& hud);

// The JSON array of `bindings`, compact, labels unescaped.
std::string hotkey_list_json(const HotkeyList& bindings);
// {"hud":[...],"dictation":[...],"field":[...],"running":false}: no key hook runs here.
std::string hotkey_status_json(const HotkeySlots& slots);

}  // namespace velka::assistant
