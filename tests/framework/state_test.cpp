/*
 * Checks that StateRegistry keeps one shared value for each type, and that the error for an absent
 * type names what was asked for.
 */
#include "framework/state.h"

#include <gtest/gtest.h>

namespace velka::framework {
namespace {

struct Counter {
  int value = 0;
};
struct Other {};

TEST(StateRegistry, HoldsAtMostOneValuePerType) {
  StateRegistry registry;
  auto first = std::make_shared<Counter>(Counter{1});
  EXPECT_TRUE(registry.manage(first));
  // The refused value does not replace the first, so the lookups below still find 1.
  EXPECT_FALSE(registry.manage(std::make_shared<Counter>(Counter{2})));
  ASSERT_NE(registry.try_get<Counter>(), nullptr);
  EXPECT_EQ(registry.try_get<Counter>()->value, 1);
  // Compares pointers: the registry hands out the very object it was given, not a copy.
  EXPECT_EQ(registry.try_get<Counter>(), first);
}

TEST(StateRegistry, AnUnmanagedTypeIsAbsent) {
  StateRegistry registry;
  registry.manage(std::make_shared<Counter>());
  EXPECT_EQ(registry.try_get<Other>(), nullptr);
}

TEST(StateRegistry, NotManagedErrorNamesTheTypeKeyAndCommand) {
  const std::string error = state_not_managed_error(typeid(Counter), "state", "stop_recording");
  // Expects the readable, demangled type name, not the raw one from typeid.
  EXPECT_NE(error.find("velka::framework::(anonymous namespace)::Counter"), std::string::npos);
  EXPECT_NE(error.find("`state`"), std::string::npos);
  EXPECT_NE(error.find("`stop_recording`"), std::string::npos);
}

}  // namespace
}  // namespace velka::framework
