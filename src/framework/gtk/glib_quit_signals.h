// The quit signals on GLib's main loop: g_unix_signal_add's handler only wakes the loop, which
// then calls back as any other source does.
#pragma once

#include <glib.h>

#include <array>
#include <vector>

#include "framework/quit_signals.h"

namespace velka::framework::gtk {

class GlibQuitSignals {
 public:
  GlibQuitSignals() = default;
  // Removes the sources still watching.
  ~GlibQuitSignals();
  GlibQuitSignals(const GlibQuitSignals&) = delete;
  GlibQuitSignals& operator=(const GlibQuitSignals&) = delete;

  // Watches kQuitSignals that are not ignored in the default main context, replacing an earlier
  // watch. The first of
  // them removes every source and calls `on_signal` on the main loop; GLib gives a signal its
  // default action back once its last source is gone.
  void watch(QuitSignalHandler on_signal);
  // Removes the sources and drops the handler.
  void stop();

 private:
  struct Source {
    GlibQuitSignals* owner = nullptr;
    int signal = 0;
  };

  static gboolean received(gpointer source);
  void remove_sources();

  std::array<Source, kQuitSignals.size()> sources_{};
  std::vector<guint> source_ids_;
  QuitSignalHandler on_signal_;
};

}  // namespace velka::framework::gtk
