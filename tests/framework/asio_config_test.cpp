#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/runtime.h"

namespace velka::framework::asio_check {

bool asio_aligned_alloc_when_included_first();

namespace {

// asio's allocation functions are inline: every file must see the same configuration, or one
// file's aligned_alloc meets another's operator delete.
TEST(AsioConfiguration, IsTheSameWhateverCameBeforeIt) {
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
  constexpr bool here = true;
#else
  constexpr bool here = false;
#endif
  EXPECT_EQ(asio_aligned_alloc_when_included_first(), here);
}

}  // namespace
}  // namespace velka::framework::asio_check
