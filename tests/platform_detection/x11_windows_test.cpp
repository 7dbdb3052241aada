// Runs under an X server without a window manager (xvfb-run): the test plays the window manager
// where it needs a client list.
#include "platform/linux/x11_windows.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace velka::platform::x11 {
namespace {

class X11Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_ = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection_), 0) << "no X display";
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  void TearDown() override {
    xcb_delete_property(connection_, root_, atom("_NET_CLIENT_LIST"));
    for (const xcb_window_t window : created_) xcb_destroy_window(connection_, window);
    sync();
    xcb_disconnect(connection_);
  }

  xcb_atom_t atom(std::string_view name) {
    auto* reply = xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }

  // A top-level window; `pid` 0 leaves _NET_WM_PID unset, an empty text leaves that title unset.
  xcb_window_t create(std::uint32_t pid, std::string_view net_wm_name, std::string_view wm_name,
                      bool mapped, xcb_window_t parent = XCB_WINDOW_NONE) {
    const xcb_window_t window = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window,
                      parent == XCB_WINDOW_NONE ? root_ : parent, 0, 0, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    if (pid != 0) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"),
                          XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (!net_wm_name.empty()) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                          atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(net_wm_name.size()),
                          net_wm_name.data());
    }
    if (!wm_name.empty()) {
      xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                          XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wm_name.size()),
                          wm_name.data());
    }
    if (mapped) xcb_map_window(connection_, window);
    if (parent == XCB_WINDOW_NONE) created_.push_back(window);
    return window;
  }

  void set_client_list(const std::vector<xcb_window_t>& windows) {
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_CLIENT_LIST"),
                        XCB_ATOM_WINDOW, 32, static_cast<std::uint32_t>(windows.size()),
                        windows.data());
  }

  // Waits until the server has handled every request sent so far.
  void sync() {
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  std::vector<xcb_window_t> created_;
};

// Our own windows, told apart from whatever else the display shows by their process ids.
std::vector<WindowEntry> ours(X11Windows& windows) {
  std::vector<WindowEntry> found;
  for (WindowEntry& entry : windows.visible_top_level_windows()) {
    if (entry.pid >= 900000) found.push_back(std::move(entry));
  }
  return found;
}

TEST_F(X11Desktop, WithoutAWindowManagerListsMappedWindowsWithAProcessId) {
  create(900001, "Weekly sync | Microsoft Teams \u2014 Chromium", "", true);
  create(900002, "", "Caf\xe9 Zoom Meeting", true);  // WM_NAME is Latin-1
  create(900003, "Hidden", "", false);
  create(0, "No process id", "", true);
  // A frame of a window manager without EWMH: the client inside carries the process id.
  const xcb_window_t frame = create(0, "", "", true);
  create(900004, "Framed", "", true, frame);
  sync();

  X11Windows windows;
  auto found = ours(windows);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].pid, 900001u);
  EXPECT_EQ(found[0].title, "Weekly sync | Microsoft Teams \u2014 Chromium");
  EXPECT_EQ(found[1].pid, 900002u);
  EXPECT_EQ(found[1].title, "Caf\u00e9 Zoom Meeting");
  EXPECT_EQ(found[2].pid, 900004u);
  EXPECT_EQ(found[2].title, "Framed");
}

TEST_F(X11Desktop, TheWindowManagersClientListDecidesWhichWindowsCount) {
  const xcb_window_t minimised = create(900011, "Google Meet", "", false);
  create(900012, "Not managed", "", true);
  const xcb_window_t titled = create(900013, "UTF-8 title", "Latin-1 title", true);
  const xcb_window_t untitled = create(900014, "", "", true);
  set_client_list({titled, minimised, untitled});
  sync();

  X11Windows windows;
  auto found = ours(windows);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].pid, 900013u);
  EXPECT_EQ(found[0].title, "UTF-8 title");  // _NET_WM_NAME wins over WM_NAME
  EXPECT_EQ(found[1].pid, 900011u);
  EXPECT_EQ(found[2].pid, 900014u);
  EXPECT_EQ(found[2].title, "");
}

TEST_F(X11Desktop, AWindowThatVanishesFromTheListIsSkipped) {
  const xcb_window_t kept = create(900021, "Kept", "", true);
  set_client_list({kept, 0x1fffffe});  // the second id names no window any more
  sync();
  X11Windows windows;
  auto found = ours(windows);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].title, "Kept");
  // The connection survives the server's errors.
  EXPECT_EQ(ours(windows).size(), 1u);
}

}  // namespace
}  // namespace velka::platform::x11
