#include "framework/json_read.h"

#include <gtest/gtest.h>

namespace velka::framework {
namespace {

TEST(RepeatedMembers, AreFoundWithTheArgumentTheyLieIn) {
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
  for (const auto& c : cases) EXPECT_EQ(find_repeated_member(c.text), c.found) << c.text;
}

}  // namespace
}  // namespace velka::framework
