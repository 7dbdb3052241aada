// Hotkey modifiers, labels, validation and presets.
#include "assistant/hotkeys.h"

#include <gtest/gtest.h>

namespace velka::assistant {
namespace {

using Mods = std::vector<std::string>;

// Like the two helpers below, this builds through make_hotkey_binding, so modifiers are normalised
// and the label is filled in. Expected values made this way carry both.
HotkeyBinding chord(std::int32_t key, Mods mods = {}) {
  return make_hotkey_binding(HotkeyKind::kChord, key, mods);
}
HotkeyBinding double_tap(std::int32_t key, Mods mods = {}) {
  return make_hotkey_binding(HotkeyKind::kDoubleTap, key, mods);
}
HotkeyBinding hold(std::int32_t key, Mods mods = {}) {
  return make_hotkey_binding(HotkeyKind::kHold, key, mods);
}

TEST(HotkeyModifiers, NormaliseMapsDedupesAndSorts) {
  // "Cmd" and "META" both become "command" and are kept once, the unknown "Hyper" is dropped, and
  // the result is in alphabetical order.
  EXPECT_EQ(normalize_modifiers({"Cmd", "META", "ctrl", "Hyper"}), (Mods{"command", "control"}));
  EXPECT_EQ(normalize_modifiers({"shift", "alt", "OPTION", "Shift"}), (Mods{"option", "shift"}));
  EXPECT_EQ(normalize_modifiers({"control", "command", "option", "shift"}),
            (Mods{"command", "control", "option", "shift"}));
  // Names are not trimmed, so "cmd " with its trailing space is unknown and disappears without an
  // error.
  EXPECT_EQ(normalize_modifiers({"", "fn", "cmd "}), Mods{});
}

TEST(HotkeyLabels, KeyCodes) {
  // A code without a name of its own falls back to "Key" and the number, negative codes included.
  // The table has such codes right beside named ones, for example 52 between Delete and Esc.
  const std::vector<std::pair<std::int32_t, std::string>> cases = {
      {0, "A"},
      {10, "Key 10"},
      {18, "1"},
      {24, "="},
      {36, "Return"},
      {39, "'"},
      {42, "\\"},
      {43, ","},
      {47, "."},
      {48, "Tab"},
      {49, "Space"},
      {50, "`"},
      {51, "Delete"},
      {52, "Key 52"},
      {53, "Esc"},
      {58, "Left Option"},
      {61, "Right Option"},
      {63, "Fn"},
      {64, "Key 64"},
      {122, "Key 122"},
      {123, "Left"},
      {126, "Up"},
      {127, "Key 127"},
      {-1, "Key -1"},
  };
  for (const auto& [code, label] : cases) EXPECT_EQ(key_code_label(code), label) << code;
}

TEST(HotkeyLabels, ByKind) {
  // Labels order the symbols ⌃⌥⇧⌘, while the stored modifiers are alphabetical. "command" is
  // therefore first in the list but its symbol comes last in the label.
  EXPECT_EQ(chord(0, {"Cmd", "META", "ctrl", "Hyper"}).label, "⌃⌘ A");
  EXPECT_EQ(chord(49).label, "Space");
  const HotkeyBinding shifted = chord(49, {"shift", "alt"});
  EXPECT_EQ(shifted.label, "⌥⇧ Space");
  EXPECT_EQ(shifted.mods, (Mods{"option", "shift"}));
  EXPECT_EQ(chord(49, {"command", "control", "option", "shift"}).label, "⌃⌥⇧⌘ Space");
  // A double-tap keeps its modifiers in the record but does not show them in its label.
  const HotkeyBinding tap = double_tap(61, {"shift"});
  EXPECT_EQ(tap.label, "Double-tap Right Option");
  EXPECT_EQ(tap.mods, Mods{"shift"});
  EXPECT_EQ(hold(63).label, "Hold Fn");
}

TEST(HotkeyLabels, RebuildReplacesTheGivenLabel) {
  // The label that came with the binding is discarded and built again from kind, key and
  // modifiers, so the sender cannot choose what is displayed.
  const HotkeyBinding sent{HotkeyKind::kChord, 49, {"cmd"}, "anything the page says"};
  const HotkeyBinding rebuilt = rebuild_hotkey_binding(sent);
  EXPECT_EQ(rebuilt.label, "⌘ Space");
  EXPECT_EQ(rebuilt.mods, Mods{"command"});
}

struct ValidationCase {
  std::string name;
  // The slots are listed in the order hud, dictation, field.
  HotkeySlots slots;
  std::string error;  // empty: accepted
};

TEST(HotkeyValidation, Table) {
  // The hold rule for the field slot is checked before clashes, as the case that breaks both
  // shows. Two bindings clash when kind, key and normalised modifiers agree: chord(63) and
  // hold(63) can live side by side. Dictation may equal neither of the other slots, while hud and
  // field may share a binding. Further bindings in a slot are not compared, so a hold(63) in
  // second place for hud does not block dictation.
  const std::vector<ValidationCase> cases = {
      {"defaults", default_hotkey_slots(), ""},
      {"all empty", {}, ""},
      {"field hold", {{}, {}, {hold(5)}}, "In-field polish can't be a hold — that's dictation"},
      {"field hold before clash",
       {{hold(63)}, {hold(63)}, {hold(1)}},
       "In-field polish can't be a hold — that's dictation"},
      {"dictation equals hud",
       {{hold(63)}, {hold(63)}, {}},
       "“Hold Fn” is already used to open Brimwatch"},
      {"dictation differs from hud by kind", {{chord(63)}, {hold(63)}, {}}, ""},
      {"modifier names compared normalised",
       {{chord(0, {"cmd", "ctrl"})}, {chord(0, {"control", "command"})}, {}},
       "“⌃⌘ A” is already used to open Brimwatch"},
      {"dictation equals field",
       {{}, {double_tap(58)}, {double_tap(58)}},
       "“Double-tap Left Option” is already used to polish the text box"},
      {"hud may equal field", {{double_tap(58)}, {hold(63)}, {double_tap(58)}}, ""},
      {"only first bindings count", {{chord(1), hold(63)}, {hold(63)}, {}}, ""},
  };
  for (const auto& c : cases) {
    auto result = validate_hotkey_bindings(c.slots);
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
}

TEST(HotkeyValidation, KeepsFirstBindingOfEachSlotRebuilt) {
  HotkeyBinding labelled = chord(49, {"cmd"});
  // The label is overwritten after construction, so the "⌘ Space" expected below can only come
  // from validation rebuilding it.
  labelled.label = "stale";
  auto result = validate_hotkey_bindings({{labelled, chord(1)}, {}, {double_tap(61), chord(2)}});
  ASSERT_TRUE(result.has_value());
  // The second binding of a slot is dropped from the result, and an empty slot stays empty.
  EXPECT_EQ(result->hud, HotkeyList{chord(49, {"command"})});
  EXPECT_EQ(result->hud.front().label, "⌘ Space");
  EXPECT_TRUE(result->dictation.empty());
  EXPECT_EQ(result->field, HotkeyList{double_tap(61)});
}

TEST(HotkeyPresets, TriggerToHudAndBack) {
  EXPECT_EQ(hud_binding_for_trigger(0), HotkeyList{chord(49, {"option"})});
  EXPECT_EQ(hud_binding_for_trigger(0).front().label, "⌥ Space");
  EXPECT_EQ(hud_binding_for_trigger(1), HotkeyList{double_tap(58)});
  EXPECT_EQ(hud_binding_for_trigger(2), HotkeyList{double_tap(61)});
  // A number without a preset, such as 7, gives the default hud binding.
  EXPECT_EQ(hud_binding_for_trigger(7), default_hotkey_slots().hud);

  // The way back is not exact. The default of command and Space gives 0, yet 0 turns into option
  // and Space, so a binding sent through the number and back can change its modifiers.
  EXPECT_EQ(legacy_hotkey_trigger(default_hotkey_slots().hud), 0);
  EXPECT_EQ(legacy_hotkey_trigger({chord(49, {"shift"})}), 0);
  EXPECT_EQ(legacy_hotkey_trigger({double_tap(58)}), 1);
  EXPECT_EQ(legacy_hotkey_trigger({double_tap(61)}), 2);
  // A hold has no number of its own and gives 1, the same answer as for an empty list.
  EXPECT_EQ(legacy_hotkey_trigger({hold(61)}), 1);
  EXPECT_EQ(legacy_hotkey_trigger({}), 1);
  // The list must hold exactly one binding to be recognised. Two copies of the binding that gives
  // 2 alone fall back to 1.
  EXPECT_EQ(legacy_hotkey_trigger({double_tap(61), double_tap(61)}), 1);
}

TEST(HotkeyJson, ListAndStatus) {
  const HotkeySlots defaults = default_hotkey_slots();
  EXPECT_EQ(hotkey_list_json(defaults.hud),
            R"([{"kind":"chord","keyCode":49,"mods":["command"],"label":"⌘ Space"}])");
  EXPECT_EQ(hotkey_list_json({}), "[]");
  // The slots are passed in alone, and "running" is written as false after them.
  EXPECT_EQ(hotkey_status_json(defaults),
            R"({"hud":[{"kind":"chord","keyCode":49,"mods":["command"],"label":"⌘ Space"}],)"
            R"("dictation":[{"kind":"hold","keyCode":63,"mods":[],"label":"Hold Fn"}],)"
            R"("field":[{"kind":"double-tap","keyCode":58,"mods":[],)"
            R"("label":"Double-tap Left Option"}],"running":false})");
}

}  // namespace
}  // namespace velka::assistant
