/*
 * Checks how hotkey bindings are read from JSON and written back as JSON text. Each reader test
 * parses a text with nlohmann::json, hands the value to the reader for one binding or for a list,
 * and compares the resulting record or the exact error message. A binding may arrive as an object
 * or as an array holding kind, key code, modifiers and label in that order. The tests share no
 * state.
 */
#include "assistant/hotkey_binding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velka::assistant {
namespace {

using nlohmann::json;

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  EXPECT_EQ(to_json(HotkeyBinding{HotkeyKind::kDoubleTap, 58, {"option"}, "⌥⌥"}),
            R"({"kind":"double-tap","keyCode":58,"mods":["option"],"label":"⌥⌥"})");
}

TEST(HotkeyBindingReader, AcceptsObjectsAndShortArrays) {
  // Modifiers and label may be left out of an object and are then empty. Kind and key code are
  // required.
  auto hold = read_hotkey_binding(json::parse(R"({"kind":"hold","keyCode":63})"));
  ASSERT_TRUE(hold) << hold.error();
  EXPECT_EQ(*hold, (HotkeyBinding{HotkeyKind::kHold, 63, {}, ""}));

  auto array = read_hotkey_binding(json::parse(R"(["chord",49,["command"],"Space"])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(*array, (HotkeyBinding{HotkeyKind::kChord, 49, {"command"}, "Space"}));

  // The kind may also be a map with the variant name as its single key and null as the value. The
  // unknown key "enabled" is ignored.
  auto unit_kind = read_hotkey_binding(
      json::parse(R"({"kind":{"double-tap":null},"keyCode":58,"enabled":true})"));
  ASSERT_TRUE(unit_kind) << unit_kind.error();
  EXPECT_EQ(unit_kind->kind, HotkeyKind::kDoubleTap);
}

TEST(HotkeyBindingReader, ErrorTable) {
  struct Case {
    const char* input;
    const char* error;
  };
  // The first input lacks a kind and also has a bad key code: the wrong type is reported, because
  // missing fields are looked for after the present ones are read. A null label is an error,
  // unlike an absent one, and an array must have exactly four elements.
  const Case cases[] = {
      {R"({"keyCode":"x"})", "invalid type: string \"x\", expected i32"},
      {R"({"keyCode":1})", "missing field `kind`"},
      {R"({"kind":"chord"})", "missing field `keyCode`"},
      {R"({"kind":"Chord","keyCode":1})",
       "unknown variant `Chord`, expected one of `chord`, `double-tap`, `hold`"},
      {R"({"kind":5,"keyCode":1})", "invalid type: integer `5`, expected string or map"},
      {R"({"kind":{},"keyCode":1})", "invalid value: map, expected map with a single key"},
      {R"({"kind":{"hold":1},"keyCode":1})", "invalid type: integer `1`, expected unit"},
      {R"({"kind":"hold","keyCode":1.5})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"kind":"hold","keyCode":2147483648})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"({"kind":"hold","keyCode":1,"mods":"command"})",
       "invalid type: string \"command\", expected a sequence"},
      {R"({"kind":"hold","keyCode":1,"mods":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"kind":"hold","keyCode":1,"label":null})", "invalid type: null, expected a string"},
      {R"(["hold"])", "invalid length 1, expected struct HotkeyBinding with 4 elements"},
      {R"([])", "invalid length 0, expected struct HotkeyBinding with 4 elements"},
      {R"(["hold",1,[],"",5])", "invalid length 5, expected fewer elements in array"},
      {R"("hold")", "invalid type: string \"hold\", expected struct HotkeyBinding"},
  };
  for (const auto& c : cases) {
    auto result = read_hotkey_binding(json::parse(c.input));
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
  }
}

TEST(HotkeyBindingReader, ListStopsAtTheFirstBadElement) {
  // The second element has an unknown kind and no key code, and the kind is what gets reported.
  // The good first element is not returned.
  auto list = read_hotkey_bindings(json::parse(R"([{"kind":"hold","keyCode":1},{"kind":"x"}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), "unknown variant `x`, expected one of `chord`, `double-tap`, `hold`");
  EXPECT_EQ(read_hotkey_bindings(json::parse("{}")).error(),
            "invalid type: map, expected a sequence");
}

}  // namespace
}  // namespace velka::assistant
