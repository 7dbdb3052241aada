// The assistant's eight preference rows in the table `prefs`.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "activity_store/activity_db.h"

namespace velka::activity_store {

struct BrimwatchPrefs {
  bool capture_enabled = false;
  bool capture_text = false;
  bool brimwatch_enabled = true;
  bool dictation_enabled = true;
  std::int32_t hotkey_trigger = 1;
  std::string hud_hotkeys;
  std::string dictation_hotkeys;
  std::string field_hotkeys;
  bool operator==(const BrimwatchPrefs&) const = default;
};

// The value of row `key`, or `fallback` when the row is missing, NULL, not text or unreadable.
std::string read_string_pref(Database& db, std::string_view key, std::string_view fallback);
// As read_string_pref, then true only for "1" or "true" in any ASCII case.
bool read_bool_pref(Database& db, std::string_view key, bool fallback);

// A signed 32-bit decimal: an optional sign, then digits only.
std::optional<std::int32_t> parse_trigger(std::string_view text);

// Every row, each taking its default when missing or unreadable; all defaults when the store is
// poisoned.
BrimwatchPrefs load_prefs(ActivityStore& store);

// Upserts the eight rows in order, without a transaction; the first failing row stops the save
// with "save pref {key}: {e}".
std::expected<void, std::string> save_prefs(ActivityStore& store, const BrimwatchPrefs& prefs);

}  // namespace velka::activity_store
