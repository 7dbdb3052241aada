// Monitors and the pointer as GDK reports them, in physical pixels.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "framework/window.h"

namespace velka::framework::gtk {

Monitor describe_monitor(GdkMonitor* monitor);
std::vector<Monitor> all_monitors();
// The primary monitor, or the first one when the display names none.
std::optional<Monitor> primary_monitor();
// The monitor showing most of `window`, or the one at its position before it is shown.
std::optional<Monitor> monitor_of(GtkWindow* window);
std::optional<PhysicalPosition> cursor_position();

}  // namespace velka::framework::gtk
