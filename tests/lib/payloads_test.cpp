/*
 * Pins the JSON text that payload records are written as, and the values and error texts of the
 * readers that turn parsed JSON into hotkey bindings and reminders. The writer tests compare text,
 * so a change in field order, spacing or number form fails them. The reader tests parse the input
 * with nlohmann::json first and hand the result to a reader, which answers with a value or an
 * error string. Inputs in the error tables are therefore valid JSON of the wrong shape, not broken
 * syntax.
 */
#include "payloads/payloads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velka::payloads {
namespace {

using nlohmann::json;

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  // An empty optional keeps its key and is written as null, rather than being dropped from the
  // object.
  EXPECT_EQ(to_json(MeetingStartedPayload{std::nullopt, "mic"}), R"({"app":null,"source":"mic"})");
  EXPECT_EQ(to_json(MeetingStartedPayload{"Zoom", "mic"}), R"({"app":"Zoom","source":"mic"})");
  EXPECT_EQ(to_json(MeetingEndedPayload{"mic-released"}), R"({"reason":"mic-released"})");
  // A whole double keeps its fraction: 2.0 is written as 2.0, not 2, while the integer fields have
  // no point.
  EXPECT_EQ(to_json(RecordingResult{"/r/velka_recording_1.wav", 2.0, 192044, 48000}),
            R"({"filePath":"/r/velka_recording_1.wav","durationSec":2.0,"fileSize":192044,)"
            R"("sampleRate":48000})");
  // The file size here is 2^64 - 1, the largest unsigned 64-bit value. Passing through a signed
  // integer or a double on the way would change its digits.
  EXPECT_EQ(to_json(RecordingFile{"/r/a.ogg", 18446744073709551615ULL, 1.25, 48000, 1700000000000}),
            R"({"filePath":"/r/a.ogg","fileSize":18446744073709551615,"durationSec":1.25,)"
            R"("sampleRate":48000,"modifiedMs":1700000000000})");
  EXPECT_EQ(to_json(ImportTranscodeResult{"/t/x.ogg", 10, "audio/ogg", "ogg"}),
            R"({"filePath":"/t/x.ogg","fileSize":10,"mime":"audio/ogg","extension":"ogg"})");
  // The float must print as 0.1; widened to double first it would show digits such as
  // 0.10000000149011612. In the raw string \n is a backslash and an n, so the newline in the
  // diagnostics has to come out escaped.
  EXPECT_EQ(to_json(SystemAudioSelfTest{true, true, true, 4800, 0.1f, 48000, "Working", "d\n"}),
            R"({"available":true,"started":true,"permissionGranted":true,"frames":4800,)"
            R"("peak":0.1,"sampleRate":48000,"message":"Working","diagnostics":"d\n"})");
  EXPECT_EQ(to_json(HotkeyBinding{HotkeyKind::kDoubleTap, 58, {"option"}, "⌥⌥"}),
            R"({"kind":"double-tap","keyCode":58,"mods":["option"],"label":"⌥⌥"})");
}

TEST(PayloadJson, NonFiniteNumbersAreNullInPlace) {
  // JSON has no form for NaN or infinity, so null takes the number's place and the key stays where
  // it was.
  EXPECT_EQ(to_json(RecordingResult{"p", std::nan(""), 1, 2}),
            R"({"filePath":"p","durationSec":null,"fileSize":1,"sampleRate":2})");
  SystemAudioSelfTest test;
  test.peak = std::numeric_limits<float>::infinity();
  EXPECT_NE(to_json(test).find(R"("peak":null,)"), std::string::npos);
}

TEST(PayloadJson, RecordingFileListIsAnArray) {
  EXPECT_EQ(to_json(std::vector<RecordingFile>{}), "[]");
  EXPECT_EQ(to_json(std::vector<RecordingFile>{{"a", 1, 0.5, 8000, 3}, {"b", 2, 1.0, 8000, 4}}),
            R"([{"filePath":"a","fileSize":1,"durationSec":0.5,"sampleRate":8000,"modifiedMs":3},)"
            R"({"filePath":"b","fileSize":2,"durationSec":1.0,"sampleRate":8000,"modifiedMs":4}])");
}

TEST(HotkeyBindingReader, AcceptsObjectsAndShortArrays) {
  // With mods and label absent, the binding gets an empty list and an empty text instead of an
  // error.
  auto hold = read_hotkey_binding(json::parse(R"({"kind":"hold","keyCode":63})"));
  ASSERT_TRUE(hold) << hold.error();
  EXPECT_EQ(*hold, (HotkeyBinding{HotkeyKind::kHold, 63, {}, ""}));

  // In array form the position names the field: kind, key code, mods, label.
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
  // The first row also lacks kind, yet the wrong type of keyCode is what gets reported: a bad
  // field that is present comes before a missing one. 2147483648 is one above the 32-bit maximum,
  // so it is an invalid value, while 1.5 is an invalid type. A label of null is an error although
  // an absent label is accepted.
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
  // The first element is valid, but one bad element fails the whole list, and the error is that
  // element's own text without its index.
  auto list = read_hotkey_bindings(json::parse(R"([{"kind":"hold","keyCode":1},{"kind":"x"}])"));
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error(), "unknown variant `x`, expected one of `chord`, `double-tap`, `hold`");
  EXPECT_EQ(read_hotkey_bindings(json::parse("{}")).error(),
            "invalid type: map, expected a sequence");
}

TEST(ReminderReader, ObjectAndArrayForms) {
  auto object = read_reminder_input(json::parse(R"({"title":"Call","priority":null})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->title, "Call");
  EXPECT_FALSE(object->priority);

  // Null in the array leaves an optional field empty; the 5 in fourth place is the priority.
  auto array = read_reminder_input(json::parse(R"(["Call",null,null,5])"));
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->priority, 5);
  EXPECT_FALSE(array->notes);
}

TEST(ReminderReader, ErrorTable) {
  struct Case {
    const char* input;
    const char* error;
  };
  // Priority must fit 0 to 255: 300 and -1 are integers out of range, hence "invalid value", while
  // 1.5 and "high" are "invalid type".
  const Case cases[] = {
      {R"(["Call"])", "invalid length 1, expected struct ReminderInput with 4 elements"},
      {R"(["a",null,null,1,2])", "invalid length 5, expected fewer elements in array"},
      {R"({"title":"a","priority":300})", "invalid value: integer `300`, expected u8"},
      {R"({"title":"a","priority":-1})", "invalid value: integer `-1`, expected u8"},
      {R"({"title":"a","priority":1.5})", "invalid type: floating point `1.5`, expected u8"},
      {R"({"title":"a","priority":"high"})", "invalid type: string \"high\", expected u8"},
      {R"({"notes":"n"})", "missing field `title`"},
      {R"({"title":"a","dueIso":5})", "invalid type: integer `5`, expected a string"},
      {R"(true)", "invalid type: boolean `true`, expected struct ReminderInput"},
  };
  for (const auto& c : cases) {
    auto result = read_reminder_input(json::parse(c.input));
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
  }
}

}  // namespace
}  // namespace velka::payloads
