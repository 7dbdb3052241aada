// The assistant's switches in memory and their write-back to the preference rows.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "activity_store/prefs.h"
#include "framework/app.h"

namespace velka::assistant {

// Independent switches, each read and written on its own without a lock.
struct ActivityFlags {
  explicit ActivityFlags(const activity_store::BrimwatchPrefs& prefs)
      : enabled(prefs.capture_enabled),
        capture_text(prefs.capture_text),
        brimwatch_enabled(prefs.brimwatch_enabled),
        dictation_enabled(prefs.dictation_enabled) {}

  std::atomic<bool> enabled;
  std::atomic<bool> capture_text;
  std::atomic<bool> brimwatch_enabled;
  std::atomic<bool> dictation_enabled;
};

// The answer of "activity_status": five booleans, keys in byte order.
std::string flags_json(const ActivityFlags& flags);

// Writes the switches and the hotkey registry to the eight preference rows. Does nothing without
// a managed store and switches; a failed save is only logged.
void persist_brimwatch_prefs(const framework::AppHandle& app);

struct EnabledChange {
  bool enabled = false;
  std::optional<bool> capture_text;
  std::optional<bool> brimwatch_enabled;
};

// Sets the capture switches; switching the assistant off resets its bar, switching it on turns
// capture and text capture on as well. Then saves the preferences.
void set_enabled(const framework::AppHandle& app, ActivityFlags& flags,
                 const EnabledChange& change);
void set_dictation_enabled(const framework::AppHandle& app, ActivityFlags& flags, bool enabled);

}  // namespace velka::assistant
