/*
 * Adds one GLib source for each watched signal, and lets the first signal received take all of
 * them down and then call the handler once.
 */
#include "framework/gtk/glib_quit_signals.h"

#include <glib-unix.h>

#include <utility>

namespace velka::framework::gtk {

GlibQuitSignals::~GlibQuitSignals() { remove_sources(); }

void GlibQuitSignals::stop() {
  remove_sources();
  on_signal_ = nullptr;
}

void GlibQuitSignals::watch(QuitSignalHandler on_signal) {
  remove_sources();
  on_signal_ = std::move(on_signal);
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    if (signal_ignored(kQuitSignals[i])) continue;
    // GLib keeps a pointer to this array element, so it must stay in place while the source lives.
    sources_[i] = Source{this, kQuitSignals[i]};
    source_ids_.push_back(
        g_unix_signal_add_full(G_PRIORITY_HIGH, kQuitSignals[i], &received, &sources_[i], nullptr));
  }
}

gboolean GlibQuitSignals::received(gpointer source) {
  const auto [owner, signal] = *static_cast<Source*>(source);
  // Removing the source being dispatched is allowed; GLib finishes it after this call.
  owner->remove_sources();
  // `on_signal_` is emptied before the call, so the handler may itself call `watch` again.
  if (auto on_signal = std::exchange(owner->on_signal_, nullptr)) on_signal(signal);
  return G_SOURCE_REMOVE;
}

void GlibQuitSignals::remove_sources() {
  for (const guint id : source_ids_) g_source_remove(id);
  source_ids_.clear();
}

}  // namespace velka::framework::gtk
