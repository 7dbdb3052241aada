#pragma once

#include <atomic>

namespace velka::lib {

// Set by the tray's Quit item; the window-close policy reads it.
struct QuitFlag {
  std::atomic<bool> quitting{false};
};

}  // namespace velka::lib
