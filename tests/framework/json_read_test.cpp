/*
 * Checks parse_noting_repeats, which parses JSON text and also reports a member name that occurs
 * twice in the same object, something the parsed value alone no longer shows.
 */
#include "framework/json_read.h"

#include <gtest/gtest.h>

namespace velka::framework {
namespace {

TEST(RepeatedMembers, AreFoundWithTheArgumentTheyLieIn) {
  // The expected pair is the top-level member around the repeat, then the repeated name: the
  // repeat of "c" within "a" and "b" gives "a" and "c".
  struct Case {
    const char* text;
    std::optional<RepeatedMember> found;
  };
  const Case cases[] = {
      {R"({"hud":[{"kind":"chord","keyCode":1,"kind":"hold"}],"dictation":[]})",
       RepeatedMember{"hud", "kind"}},
      {R"({"hud":[],"hud":[]})", RepeatedMember{"hud", "hud"}},
      {R"({"a":{"b":{"c":1,"c":2}}})", RepeatedMember{"a", "c"}},
      {R"([{"x":1,"x":2}])", RepeatedMember{"", "x"}},
      {R"({"a":{"k":1},"b":{"k":2}})", std::nullopt},
      {R"({"a":[{"k":1},{"k":2}],"k":3})", std::nullopt},
      {R"({"a":1,"b":[1,1]})", std::nullopt},
      {R"({"a":)", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_noting_repeats(c.text).repeated, c.found) << c.text;
}

TEST(RepeatedMembers, LeaveTheValueWithTheLastOfTheirValues) {
  const auto parsed = parse_noting_repeats(R"({"path":"a","bytes":[1],"path":"b"})");
  EXPECT_EQ(parsed.value, nlohmann::json::parse(R"({"path":"b","bytes":[1]})"));
  EXPECT_EQ(parsed.repeated, (RepeatedMember{"path", "path"}));
  // Text that breaks off gives a discarded value, not an exception.
  EXPECT_TRUE(parse_noting_repeats(R"({"a":1,"a":2)").value.is_discarded());
}

}  // namespace
}  // namespace velka::framework
