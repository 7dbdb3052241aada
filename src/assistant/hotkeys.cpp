/*
 * Builds hotkey bindings in one canonical form, checks a new set for conflicts and writes bindings
 * as JSON. make_hotkey_binding is the centre: it normalises the modifiers first and derives the
 * label from them, and defaults, presets and rebuilt bindings all come from it. Validation
 * rebuilds its input before comparing, so spelling, order and incoming labels cannot hide a
 * duplicate. The functions keep no state; the tables they read are constants.
 */
#include "assistant/hotkeys.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/json_text.h"

namespace velka::assistant {

namespace {

constexpr std::int32_t kSpace = 49;
constexpr std::int32_t kLeftOption = 58;
constexpr std::int32_t kRightOption = 61;
constexpr std::int32_t kFn = 63;

// Labels of key codes 0 to 50; code 10 has none.
constexpr std::array<std::string_view, 51> kPrintableKeys = {
    "A", "S", "D", "F",  "H", "G", "Z", "X", "C", "V",   "",       "B", "Q",
    "W", "E", "R", "Y",  "T", "1", "2", "3", "4", "6",   "5",      "=", "9",
    "7", "-", "8", "0",  "]", "O", "U", "[", "I", "P",   "Return", "L", "J",
    "'", "K", ";", "\\", ",", "/", "N", "M", ".", "Tab", "Space",  "`"};

struct NamedKey {
  std::int32_t code;
  std::string_view label;
};
constexpr std::array<NamedKey, 16> kNamedKeys = {{
    {51, "Delete"},
    {53, "Esc"},
    {54, "Right Command"},
    {55, "Left Command"},
    {56, "Left Shift"},
    {57, "Caps Lock"},
    {58, "Left Option"},
    {59, "Left Control"},
    {60, "Right Shift"},
    {61, "Right Option"},
    {62, "Right Control"},
    {63, "Fn"},
    {123, "Left"},
    {124, "Right"},
    {125, "Down"},
    {126, "Up"},
}};

// Modifier symbols in the order a chord's label shows them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kModifierSymbols = {{
    {"control", "⌃"},
    {"option", "⌥"},
    {"shift", "⇧"},
    {"command", "⌘"},
}};

// Expects lower-case input and returns an empty view for an unknown name. The views point at
// string literals, so they stay valid after `lowered` is gone.
std::string_view canonical_modifier(const std::string& lowered) {
  if (lowered == "alt" || lowered == "option") return "option";
  if (lowered == "cmd" || lowered == "meta" || lowered == "command") return "command";
  if (lowered == "ctrl" || lowered == "control") return "control";
  if (lowered == "shift") return "shift";
  return {};
}

// Changes only the bytes A to Z, whatever the locale; the bytes of non-ASCII UTF-8 characters pass
// through unchanged.
std::string ascii_lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string chord_label(const std::vector<std::string>& mods, std::string_view key) {
  std::string label;
  // Walks the symbol table rather than `mods`, so the display order does not depend on the stored
  // order: {"command", "shift"} with key "K" gives "⇧⌘ K".
  for (const auto& [name, symbol] : kModifierSymbols) {
    if (std::ranges::find(mods, name) != mods.end()) label += symbol;
  }
  // The space separates symbols from the key, so a chord without modifiers is labelled with the
  // key alone.
  if (!label.empty()) label += ' ';
  label += key;
  return label;
}

// Leaves the label out, since it is derived. The modifier lists are compared element by element,
// so both bindings must already be normalised for the answer to mean the same hotkey.
bool same_hotkey(const HotkeyBinding& a, const HotkeyBinding& b) {
  return a.kind == b.kind && a.key_code == b.key_code && a.mods == b.mods;
}

// A slot holds at most one binding after validation; later entries are dropped without an error,
// and an empty slot stays empty.
HotkeyList first_rebuilt(const HotkeyList& list) {
  if (list.empty()) return {};
  return {rebuild_hotkey_binding(list.front())};
}

}  // namespace

std::vector<std::string> normalize_modifiers(const std::vector<std::string>& mods) {
  std::vector<std::string> out;
  for (const auto& mod : mods) {
    // The lowered temporary dies at the end of this statement, but `name` refers to a literal and
    // can still be used below.
    const std::string_view name = canonical_modifier(ascii_lower(mod));
    if (!name.empty() && std::ranges::find(out, name) == out.end()) out.emplace_back(name);
  }
  // Sorting makes equal sets equal vectors: {"Shift", "cmd", "META"} and {"command", "shift"} both
  // end as {"command", "shift"}.
  std::ranges::sort(out);
  return out;
}

std::string key_code_label(std::int32_t key_code) {
  // The lower bound has to be tested before the cast, which would turn a negative code into a huge
  // index. The empty entry falls through as well, so code 10 ends as "Key 10".
  if (key_code >= 0 && key_code < static_cast<std::int32_t>(kPrintableKeys.size()) &&
      !kPrintableKeys[static_cast<std::size_t>(key_code)].empty()) {
    return std::string(kPrintableKeys[static_cast<std::size_t>(key_code)]);
  }
  for (const auto& key : kNamedKeys) {
    if (key.code == key_code) return std::string(key.label);
  }
  return fmt::format("Key {}", key_code);
}

HotkeyBinding make_hotkey_binding(HotkeyKind kind, std::int32_t key_code,
                                  const std::vector<std::string>& mods) {
  // The label starts empty and is filled in below from the normalised modifiers, not from the
  // caller's spelling.
  HotkeyBinding binding{kind, key_code, normalize_modifiers(mods), {}};
  const std::string key = key_code_label(key_code);
  switch (kind) {
    case HotkeyKind::kChord:
      binding.label = chord_label(binding.mods, key);
      break;
    // Double-tap and hold labels name only the key. Any modifiers stay in the binding and still
    // count in comparisons.
    case HotkeyKind::kDoubleTap:
      binding.label = "Double-tap " + key;
      break;
    case HotkeyKind::kHold:
      binding.label = "Hold " + key;
      break;
  }
  return binding;
}

// Repeating this changes nothing more, because canonical modifier names map to themselves and the
// label depends only on the other three fields.
HotkeyBinding rebuild_hotkey_binding(const HotkeyBinding& binding) {
  return make_hotkey_binding(binding.kind, binding.key_code, binding.mods);
}

HotkeySlots default_hotkey_slots() {
  return HotkeySlots{
      .hud = {make_hotkey_binding(HotkeyKind::kChord, kSpace, {"command"})},
      .dictation = {make_hotkey_binding(HotkeyKind::kHold, kFn, {})},
      .field = {make_hotkey_binding(HotkeyKind::kDoubleTap, kLeftOption, {})},
  };
}

std::expected<HotkeySlots, std::string> validate_hotkey_bindings(const HotkeySlots& slots) {
  // Rebuilding comes before every check: same_hotkey needs normalised modifiers, and the messages
  // below quote the fresh label.
  HotkeySlots cleaned{first_rebuilt(slots.hud), first_rebuilt(slots.dictation),
                      first_rebuilt(slots.field)};
  if (!cleaned.field.empty() && cleaned.field.front().kind == HotkeyKind::kHold) {
    return std::unexpected("In-field polish can't be a hold — that's dictation");
  }
  // An empty slot conflicts with nothing, and each front() below is reached only after its list is
  // known to have an element.
  if (!cleaned.dictation.empty()) {
    const HotkeyBinding& dictation = cleaned.dictation.front();
    if (!cleaned.hud.empty() && same_hotkey(dictation, cleaned.hud.front())) {
      return std::unexpected(
          fmt::format("“{}” is already used to open Brimwatch", dictation.label));
    }
    if (!cleaned.field.empty() && same_hotkey(dictation, cleaned.field.front())) {
      return std::unexpected(
          fmt::format("“{}” is already used to polish the text box", dictation.label));
    }
  }
  return cleaned;
}

HotkeyList hud_binding_for_trigger(std::int32_t trigger) {
  switch (trigger) {
    case 0:
      return {make_hotkey_binding(HotkeyKind::kChord, kSpace, {"option"})};
    case 1:
      return {make_hotkey_binding(HotkeyKind::kDoubleTap, kLeftOption, {})};
    case 2:
      return {make_hotkey_binding(HotkeyKind::kDoubleTap, kRightOption, {})};
    default:
      // set_hotkey_trigger refuses such numbers before it gets here; for other callers the result
      // is Command with Space, not the Option with Space of preset 0.
      return default_hotkey_slots().hud;
  }
}

std::int32_t legacy_hotkey_trigger(const HotkeyList& hud) {
  // An empty list or one with several bindings matches no preset and reports 1, as does an
  // unmatched single binding at the end.
  if (hud.size() != 1) return 1;
  const HotkeyBinding& binding = hud.front();
  // Modifiers are not looked at, so the default Command with Space and preset 0's Option with
  // Space both report 0. The number alone therefore cannot restore the exact binding.
  if (binding.kind == HotkeyKind::kChord && binding.key_code == kSpace) return 0;
  if (binding.kind == HotkeyKind::kDoubleTap && binding.key_code == kLeftOption) return 1;
  if (binding.kind == HotkeyKind::kDoubleTap && binding.key_code == kRightOption) return 2;
  return 1;
}

std::string hotkey_list_json(const HotkeyList& bindings) {
  base::JsonWriter writer;
  writer.begin_array();
  // to_json already yields JSON text, so it is inserted as it stands; writing it as a string value
  // would quote it a second time.
  for (const auto& binding : bindings) writer.raw(to_json(binding));
  return writer.end_array().take();
}

std::string hotkey_status_json(const HotkeySlots& slots) {
  return base::JsonWriter()
      .begin_object()
      .key("hud")
      .raw(hotkey_list_json(slots.hud))
      .key("dictation")
      .raw(hotkey_list_json(slots.dictation))
      .key("field")
      .raw(hotkey_list_json(slots.field))
      .key("running")
      .boolean(false)
      .end_object()
      .take();
}

}  // namespace velka::assistant
