// The application on the GTK backend under an X display: the set-up step places the main window,
// closing it hides it, the tray's items bring it back, and Quit ends the loop with code 0.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/gtk/gtk_backend.h"
#include "lib/quit_flag.h"
#include "lib/run.h"
#include "lib/tray.h"
#include "shell/shell_test_support.h"

namespace velka::lib {
namespace {

using namespace std::chrono_literals;

// Polls `condition` until it holds or 20 s passed.
bool eventually(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 20s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    if (condition()) return true;
  }
  return condition();
}

TEST(MainWindowOnGtk, HidesOnCloseComesBackFromTheTrayAndQuitsWithZero) {
  test::TempHome home;
  auto backend = framework::gtk::GtkBackend::create();
  ASSERT_TRUE(backend) << backend.error();
  framework::gtk::GtkBackend& gtk = **backend;
  auto app = build_application(std::move(*backend), {"velka"});
  ASSERT_TRUE(app) << app.error();
  const framework::AppHandle handle = app->handle();

  std::thread scenario([&] {
    const auto visible = [&] { return gtk.is_visible("main").value_or(false); };
    ASSERT_TRUE(eventually([&] { return handle.try_state<TrayState>() != nullptr; }));
    ASSERT_TRUE(eventually(visible));
    EXPECT_TRUE(eventually([&] {
      return gtk.inner_size("main") == framework::PhysicalSize{450, 900};
    })) << "placed at 450 x 900 on a 1920 x 1080 screen";

    gtk.request_close("main");
    EXPECT_TRUE(eventually([&] { return !visible(); }));
    EXPECT_TRUE(handle.has_window("main")) << "a close only hides the main window";

    gtk.post([handle] { on_tray_menu_event(handle, "tray_open"); });
    EXPECT_TRUE(eventually(visible));

    gtk.post([handle] { on_tray_menu_event(handle, "tray_quit"); });
  });
  const int code = app->run();
  scenario.join();
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(handle.try_state<QuitFlag>()->quitting.load());
}

}  // namespace
}  // namespace velka::lib
