/*
 * Changes the assistant's switches in memory, reports them as JSON and saves them together with
 * the hotkeys. The setters store the flags first and call persist_brimwatch_prefs last, because it
 * gathers its values from the managed state and not from arguments.
 */
#include "assistant/switches.h"

#include <fmt/format.h>

#include "assistant/brimwatch_window.h"
#include "assistant/hotkey_registry.h"
#include "base/json_text.h"

namespace velka::assistant {

namespace {

// Relaxed order is enough because each flag stands alone and no other data is published through
// it. A reader may see one flag of a change before the next.
constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

std::string flags_json(const ActivityFlags& flags) {
  return base::JsonWriter()
      .begin_object()
      .key("axAuthorized")
      .boolean(false)
      .key("brimwatchEnabled")
      .boolean(flags.brimwatch_enabled.load(kRelaxed))
      .key("captureText")
      .boolean(flags.capture_text.load(kRelaxed))
      .key("dictationEnabled")
      .boolean(flags.dictation_enabled.load(kRelaxed))
      .key("enabled")
      .boolean(flags.enabled.load(kRelaxed))
      .end_object()
      .take();
}

void persist_brimwatch_prefs(const framework::AppHandle& app) {
  auto flags = app.try_state<ActivityFlags>();
  auto store = app.try_state<activity_store::ActivityStore>();
  if (!flags || !store) return;
  // The registry's lock is taken and released for each read, before the store's lock.
  const activity_store::BrimwatchPrefs prefs{
      .capture_enabled = flags->enabled.load(kRelaxed),
      .capture_text = flags->capture_text.load(kRelaxed),
      .brimwatch_enabled = flags->brimwatch_enabled.load(kRelaxed),
      .dictation_enabled = flags->dictation_enabled.load(kRelaxed),
      .hotkey_trigger = legacy_hotkey_trigger(app),
      .hud_hotkeys = hud_hotkeys_json(app),
      .dictation_hotkeys = dictation_hotkeys_json(app),
      .field_hotkeys = field_hotkeys_json(app),
  };
  // The flags in memory keep their new values when saving fails, and the caller is not told.
  if (auto saved = activity_store::save_prefs(*store, prefs); !saved) {
    fmt::print(stderr, "[Brimwatch] persist prefs failed: {}\n", saved.error());
  }
}

void set_enabled(const framework::AppHandle& app, ActivityFlags& flags,
                 const EnabledChange& change) {
  flags.enabled.store(change.enabled, kRelaxed);
  if (change.capture_text) flags.capture_text.store(*change.capture_text, kRelaxed);
  if (change.brimwatch_enabled) {
    // The old value must be read before the store below, since only a change from off to on forces
    // the capture switches.
    const bool was_on = flags.brimwatch_enabled.load(kRelaxed);
    flags.brimwatch_enabled.store(*change.brimwatch_enabled, kRelaxed);
    if (!*change.brimwatch_enabled) {
      brimwatch_window_reset(app);
    } else if (!was_on) {
      // This overrides what was set above: with `enabled` false and `brimwatch_enabled` true,
      // capture ends on if the assistant was off, but stays off if it was already on.
      flags.enabled.store(true, kRelaxed);
      flags.capture_text.store(true, kRelaxed);
    }
  }
  // `flags` must be the managed object, or the values saved here are not the ones just set.
  persist_brimwatch_prefs(app);
}

void set_dictation_enabled(const framework::AppHandle& app, ActivityFlags& flags, bool enabled) {
  flags.dictation_enabled.store(enabled, kRelaxed);
  persist_brimwatch_prefs(app);
}

}  // namespace velka::assistant
