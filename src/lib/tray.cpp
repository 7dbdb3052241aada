/*
 * Draws the tray icon, builds its menu and turns menu choices into window requests and page
 * events. The quick-note item is shared between the menu and the managed TrayState, so changing
 * its text through the state changes the menu entry. Choosing that item only emits an event; the
 * recording flag changes when set_tray_recording is called.
 */
#include "lib/tray.h"

#include <cmath>

#include "lib/window_policy.h"

namespace velka::lib {

namespace {

constexpr std::string_view kMainLabel = "main";

std::shared_ptr<framework::TrayMenuItem> menu_item(std::string_view id, std::string_view text) {
  return std::make_shared<framework::TrayMenuItem>(std::string(id), std::string(text));
}

// Coverage of the brand mark (a ring with an upright bar through it) at a point of the unit
// square, measured with 4 x 4 samples per pixel.
double mark_coverage(double x, double y, double pixel) {
  int inside = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at the centres of a 4 x 4 grid within the pixel; subtracting 0.5 puts the
      // origin at the middle of the image.
      const double px = x + (sx + 0.5) * pixel / 4 - 0.5;
      const double py = y + (sy + 0.5) * pixel / 4 - 0.5;
      const double r = std::hypot(px, py);
      // On the 88-pixel image the ring runs from a radius of about 23.8 to 33.4 pixels, and the
      // bar is 8.8 wide and 35.2 high. The bar's corners lie at a radius of about 0.21, so it
      // never touches the ring.
      const bool ring = r > 0.27 && r < 0.38;
      const bool bar = std::abs(px) < 0.05 && std::abs(py) < 0.2;
      inside += ring || bar;
    }
  }
  return inside / 16.0;
}

}  // namespace

framework::Image tray_icon_image() {
  constexpr std::uint32_t kSide = 88;
  // Filling with zeros makes every pixel transparent black, so only alpha needs writing.
  framework::Image image{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4, 0)};
  const double pixel = 1.0 / kSide;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const double coverage = mark_coverage(x * pixel, y * pixel, pixel);
      // Alpha is the fourth byte of each pixel: x = 2, y = 1 writes index (88 + 2) * 4 + 3 = 363.
      // Eight of 16 samples inside give 127.5, rounded to 128.
      image.rgba[(y * kSide + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(coverage * 255));
    }
  }
  return image;
}

std::expected<void, std::string> build_tray(const framework::AppHandle& app) {
  auto open = menu_item("tray_open", "Open Velka");
  auto quick = menu_item("tray_quick", kStartQuickNoteText);
  auto settings = menu_item("tray_settings", "Settings\u2026");
  auto quit = menu_item("tray_quit", "Quit Velka");

  auto state = std::make_shared<TrayState>();
  state->quick_item = quick;
  // Managed before the icon exists, so the menu handler can find the state from the first click.
  app.manage(state);

  framework::TrayIconConfig config;
  config.id = std::string(kTrayId);
  config.icon = tray_icon_image();
  config.menu = {open, quick, settings, framework::TraySeparator{}, quit};
  config.on_menu_event = [app](const std::string& item_id) { on_tray_menu_event(app, item_id); };
  return app.windows().create_tray(std::move(config));
}

void on_tray_menu_event(const framework::AppHandle& app, const std::string& item_id) {
  if (item_id == "tray_open") {
    show_main_window(app);
  } else if (item_id == "tray_quick") {
    show_main_window(app);
    const auto state = app.try_state<TrayState>();
    // Without a TrayState this counts as not recording, and the start event is sent.
    const bool recording = state && state->recording.load();
    app.emit(std::string(recording ? kStopNoteEvent : kQuickNoteEvent), "null");
  } else if (item_id == "tray_settings") {
    show_main_window(app);
    app.emit(std::string(kSettingsEvent), "null");
  } else if (item_id == "tray_quit") {
    quit(app);
  }
}

void show_main_window(const framework::AppHandle& app) {
  const std::string label(kMainLabel);
  if (!app.has_window(label)) return;
  auto& windows = app.windows();
  (void)windows.show(label);
  (void)windows.unminimize(label);
  (void)windows.set_focus(label);
}

void set_tray_recording(const framework::AppHandle& app, bool active) {
  const auto state = app.try_state<TrayState>();
  // No state means build_tray has not run, so there is no item to relabel.
  if (!state) return;
  state->recording.exchange(active);
  state->quick_item->set_text(std::string(active ? kStopNoteText : kStartQuickNoteText));
}

}  // namespace velka::lib
