/*
 * Translates GDK's monitor and pointer coordinates, which are in scaled application pixels, into
 * physical pixels by multiplying them by a monitor's integer scale factor. The monitor lookups
 * differ only in how they choose a GdkMonitor; describe_monitor then builds the result for each of
 * them. The lookups work on the default display, which must be open before they are called.
 */
#include "framework/gtk/monitors.h"

#include <fmt/format.h>

#include <cmath>

namespace velka::framework::gtk {

namespace {

// At scale 2, a monitor at (1920, 0) is reported at (3840, 0).
PhysicalPosition physical(int x, int y, int scale) { return {x * scale, y * scale}; }

PhysicalSize physical_size(int width, int height, int scale) {
  // Negative sizes are clamped to 0 before the cast, which would otherwise wrap them into huge
  // unsigned values.
  return {static_cast<std::uint32_t>(std::max(width, 0) * scale),
          static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

// Compares pointers, as GDK hands out the same object for a connected monitor. One that is not in
// the list gets 0, and so the name "Monitor 1".
int index_of(GdkDisplay* display, GdkMonitor* monitor) {
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (gdk_display_get_monitor(display, i) == monitor) return i;
  }
  return 0;
}

}  // namespace

Monitor describe_monitor(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  Monitor out;
  // The model can be null or empty, in which case the one-based position stands in: index 1 gives
  // "Monitor 2".
  out.name =
      model != nullptr && *model != '\0'
          ? model
          : fmt::format("Monitor {}", index_of(gdk_monitor_get_display(monitor), monitor) + 1);
  out.position = physical(geometry.x, geometry.y, scale);
  out.size = physical_size(geometry.width, geometry.height, scale);
  out.scale_factor = scale;
  out.work_area_position = physical(work_area.x, work_area.y, scale);
  out.work_area_size = physical_size(work_area.width, work_area.height, scale);
  return out;
}

std::vector<Monitor> all_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK may name no primary monitor although some are connected, so an empty result is left for a
  // display without monitors.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::optional<Monitor> monitor_of(GtkWindow* window) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  // A widget has no GdkWindow until it is realized; before that, the window's position is all
  // there is to go by.
  if (GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window))) {
    monitor = gdk_display_get_monitor_at_window(display, shown);
  } else {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window, &x, &y);
    monitor = gdk_display_get_monitor_at_point(display, x, y);
  }
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

std::optional<PhysicalPosition> cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // A seat can lack a pointer, for example with only a keyboard attached, and there is then no
  // position to report.
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The scale is that of the monitor under the pointer: (100, 50) on a scale 2 monitor gives (200,
  // 100). Without a monitor there, the coordinates pass through unscaled.
  return physical(x, y, monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1);
}

}  // namespace velka::framework::gtk
