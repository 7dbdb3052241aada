// The visible top-level windows of the desktop with their owning processes and titles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velka::platform {

struct WindowEntry {
  std::uint32_t pid = 0;
  // UTF-8 as the window reports it; may be empty.
  std::string title;
};

class Windows {
 public:
  virtual ~Windows() = default;
  // In the desktop's order; empty when there is no desktop to ask.
  virtual std::vector<WindowEntry> visible_top_level_windows() = 0;
};

}  // namespace velka::platform
