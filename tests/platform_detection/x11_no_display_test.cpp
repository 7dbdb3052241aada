/*
 * Checks that the window list is empty, without a failure, both when DISPLAY is unset and when it
 * names an unreachable server.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/x11_windows.h"

namespace velka::platform::x11 {
namespace {

TEST(X11Windows, WithoutADisplayTheListIsEmpty) {
  unsetenv("DISPLAY");
  X11Windows windows;
  EXPECT_TRUE(windows.visible_top_level_windows().empty());
  setenv("DISPLAY", ":65000", 1);  // a display nobody serves
  EXPECT_TRUE(windows.visible_top_level_windows().empty());
}

}  // namespace
}  // namespace velka::platform::x11
