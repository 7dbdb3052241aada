/*
 * Checks that an exception passing through the scope of a held lock marks the value as broken,
 * after which lock() gives no access.
 */
#include "base/guarded.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velka::base {
namespace {

TEST(GuardedLock, BreaksWhenAHolderLeavesByAnException) {
  Guarded<int> value(1);
  EXPECT_TRUE(value.lock());
  try {
    auto access = value.lock();
    **access = 2;
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(value.broken());
  EXPECT_FALSE(value.lock());
}

}  // namespace
}  // namespace velka::base
