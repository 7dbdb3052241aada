// A file in which asio comes before any standard header.
#include "framework/runtime.h"

namespace velka::framework::asio_check {

bool asio_aligned_alloc_when_included_first() {
#if defined(ASIO_HAS_STD_ALIGNED_ALLOC)
  return true;
#else
  return false;
#endif
}

}  // namespace velka::framework::asio_check
