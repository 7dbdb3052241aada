#pragma once

#include <string_view>

namespace velka::base {

// Names the calling thread; Linux keeps at most 15 bytes, so longer names are cut.
void set_current_thread_name(std::string_view name);

}  // namespace velka::base
