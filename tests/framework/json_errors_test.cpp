/*
 * Checks the phrase json_errors::describe gives each kind of JSON value: kind and value for
 * booleans, numbers and strings, the kind alone for null, arrays and objects.
 */
#include "framework/json_errors.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace velka::framework {
namespace {

TEST(JsonErrors, DescribeEachKindOfValue) {
  using nlohmann::json;
  EXPECT_EQ(json_errors::describe(json()), "null");
  EXPECT_EQ(json_errors::describe(json(true)), "boolean `true`");
  EXPECT_EQ(json_errors::describe(json::parse("-5")), "integer `-5`");
  // The largest unsigned 64-bit integer must neither turn negative nor become a floating point
  // number.
  EXPECT_EQ(json_errors::describe(json::parse("18446744073709551615")),
            "integer `18446744073709551615`");
  EXPECT_EQ(json_errors::describe(json::parse("1.5")), "floating point `1.5`");
  EXPECT_EQ(json_errors::describe(json("x\"y")), R"(string "x\"y")");
  EXPECT_EQ(json_errors::describe(json::array()), "sequence");
  EXPECT_EQ(json_errors::describe(json::object()), "map");
}

}  // namespace
}  // namespace velka::framework
