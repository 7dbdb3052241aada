/*
 * Pins the exact text of the JSON helpers, since a parser would accept many spellings of the same
 * value. Numbers, strings and the writer are compared with literal output, and the writer's text
 * also goes through an independent parser.
 */
#include "base/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace velka::base {
namespace {

TEST(JsonText, FloatsUseTheirShortestRoundTripForm) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers keep ".0", negative zero keeps its sign, and 5e-324 is the smallest positive
  // double.
  for (const auto& c : {Case{3.0, "3.0"}, Case{0.1, "0.1"}, Case{2.5, "2.5"}, Case{-0.0, "-0.0"},
                        Case{1e21, "1e21"}, Case{1e100, "1e100"}, Case{5e-324, "5e-324"},
                        Case{1.5e-7, "1.5e-7"}, Case{123456.789, "123456.789"}}) {
    EXPECT_EQ(json_f64(c.value), c.text) << c.value;
  }
  // Widened to double, 0.1f would print as 0.10000000149011612, so the shortest form has to be
  // found at float precision.
  EXPECT_EQ(json_f32(0.1f), "0.1");
  EXPECT_EQ(json_f32(0.75f), "0.75");
  EXPECT_EQ(json_f32(1.0f), "1.0");
}

TEST(JsonText, NonFiniteFloatsAreNull) {
  EXPECT_EQ(json_f64(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(json_f64(std::numeric_limits<double>::infinity()), "null");
  EXPECT_EQ(json_f32(-std::numeric_limits<float>::infinity()), "null");
}

TEST(JsonText, ShortestFormReadsBackExactly) {
  // The sum 0.1 + 0.2 needs 17 digits, 0.30000000000000004; fewer would read back as another
  // double.
  for (double value : {0.1 + 0.2, 1.0 / 3.0, 6.02214076e23, 5e-324}) {
    EXPECT_EQ(std::strtod(json_f64(value).c_str(), nullptr), value);
  }
}

TEST(JsonText, StringsEscapeQuotesBackslashAndControlCharacters) {
  EXPECT_EQ(json_quote("a\"b\\c"), R"("a\"b\\c")");
  EXPECT_EQ(json_quote("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(json_quote(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
  EXPECT_EQ(json_quote("Grüße — ✓"), "\"Grüße — ✓\"");
}

// The empty object must leave the array's comma state intact: null after {} still gets a comma,
// and so does "b" after the closed array.
TEST(JsonText, WriterPlacesCommasAcrossNesting) {
  const std::string text = JsonWriter()
                               .begin_object()
                               .key("a")
                               .begin_array()
                               .i64(1)
                               .begin_object()
                               .end_object()
                               .null()
                               .end_array()
                               .key("b")
                               .boolean(false)
                               .end_object()
                               .take();
  EXPECT_EQ(text, R"({"a":[1,{},null],"b":false})");
  EXPECT_TRUE(nlohmann::json::accept(text));
}

}  // namespace
}  // namespace velka::base
