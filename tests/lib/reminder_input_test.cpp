/*
 * Checks the reminder reader of the commands library on parsed JSON, first with inputs it accepts
 * as an object or a four-element array, then with a table of inputs it must refuse with an exact
 * error text.
 */
#include "lib/commands/reminder_input.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velka::lib::commands {
namespace {

using nlohmann::json;

TEST(ReminderReader, ObjectAndArrayForms) {
  auto object = read_reminder_input(json::parse(R"({"title":"Call","priority":null})"));
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->title, "Call");
  EXPECT_FALSE(object->priority);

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
  // Array length is checked in both directions, with a different text for too few and too many
  // elements. An object may omit the optional fields but not title.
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
    // Stops the test at the first input that is wrongly accepted, since there is no error to
    // compare then; a mere difference in text lets the remaining rows run.
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
  }
}

}  // namespace
}  // namespace velka::lib::commands
