// Top-level windows of the X11 desktop (XWayland's too), through XCB: the window manager's client
// list (_NET_CLIENT_LIST) with each window's _NET_WM_PID and title (_NET_WM_NAME, else WM_NAME).
#pragma once

#include <memory>

#include "platform/windows.h"

namespace velka::platform::x11 {

// Every window in the client list counts as visible, as the window manager keeps there exactly
// the windows their applications show (minimised ones and those on other desktops included).
// Without a client list (no window manager) the visible children of the root window are used,
// and inside a window that has no _NET_WM_PID the visible children that have one (frames of a
// window manager without EWMH). Windows without _NET_WM_PID are left out. Without a display the
// list is empty. Connects to $DISPLAY on first use and again after the connection broke.
class X11Windows final : public Windows {
 public:
  X11Windows();
  ~X11Windows() override;
  X11Windows(const X11Windows&) = delete;
  X11Windows& operator=(const X11Windows&) = delete;

  std::vector<WindowEntry> visible_top_level_windows() override;

 private:
  struct Display;
  std::unique_ptr<Display> display_;
};

}  // namespace velka::platform::x11
