/*
 * Checks SemVer parsing, printing and ordering, and that malformed text gives no version.
 */
#include "framework/semver.h"

#include <gtest/gtest.h>

namespace velka::framework {
namespace {

TEST(SemVer, ParsesAndOrders) {
  auto v = SemVer::parse("0.1.28");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->to_string(), "0.1.28");
  EXPECT_LT(*v, *SemVer::parse("0.1.29"));
  EXPECT_LT(*v, *SemVer::parse("0.2.0"));
  EXPECT_LT(*SemVer::parse("1.0.0-beta"), *SemVer::parse("1.0.0"));
  // Build metadata after the plus sign does not count in comparisons.
  EXPECT_EQ(*SemVer::parse("1.2.3+build.5"), *SemVer::parse("1.2.3"));
}

TEST(SemVer, RefusesMalformedText) {
  // Among these are too few and too many parts, a leading zero and an empty pre-release.
  for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.x.3", "1.2.3-", "v1.2.3"}) {
    EXPECT_FALSE(SemVer::parse(text)) << text;
  }
}

}  // namespace
}  // namespace velka::framework
