#include "activity_store/prefs.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <utility>

namespace velka::activity_store {

namespace {

constexpr std::string_view kSelectPref = "SELECT value FROM prefs WHERE key = ?1";
constexpr std::string_view kUpsertPref =
    "INSERT INTO prefs (key, value) VALUES (?1, ?2)\n"
    "                 ON CONFLICT(key) DO UPDATE SET value = excluded.value";

std::optional<std::string> read_pref(Database& db, std::string_view key) {
  auto statement = Statement::prepare(db, kSelectPref);
  if (!statement || !statement->bind(1, key)) return std::nullopt;
  auto row = statement->step();
  if (!row || !*row) return std::nullopt;
  auto value = statement->text(0);
  if (!value) return std::nullopt;
  return std::move(*value);
}

bool is_true_text(std::string_view text) {
  if (text == "1") return true;
  if (text.size() != 4) return false;
  constexpr std::string_view kTrue = "true";
  for (std::size_t i = 0; i < 4; ++i) {
    const char lower =
        (text[i] >= 'A' && text[i] <= 'Z') ? static_cast<char>(text[i] + 32) : text[i];
    if (lower != kTrue[i]) return false;
  }
  return true;
}

std::string_view bool_text(bool value) { return value ? "1" : "0"; }

std::expected<void, std::string> upsert(Database& db, std::string_view key,
                                        std::string_view value) {
  auto statement = Statement::prepare(db, kUpsertPref);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto bound = statement->bind(1, key); !bound) return bound;
  if (auto bound = statement->bind(2, value); !bound) return bound;
  if (auto done = statement->step(); !done) return std::unexpected(std::move(done.error()));
  return {};
}

}  // namespace

std::string read_string_pref(Database& db, std::string_view key, std::string_view fallback) {
  auto value = read_pref(db, key);
  return value ? std::move(*value) : std::string(fallback);
}

bool read_bool_pref(Database& db, std::string_view key, bool fallback) {
  auto value = read_pref(db, key);
  return value ? is_true_text(*value) : fallback;
}

std::optional<std::int32_t> parse_trigger(std::string_view text) {
  // from_chars takes a minus sign but not a plus sign.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

BrimwatchPrefs load_prefs(ActivityStore& store) {
  BrimwatchPrefs prefs;
  auto db = store.lock();
  if (!db) return prefs;
  prefs.capture_enabled = read_bool_pref(**db, "capture_enabled", false);
  prefs.capture_text = read_bool_pref(**db, "capture_text", false);
  prefs.brimwatch_enabled = read_bool_pref(**db, "brimwatch_enabled", true);
  prefs.dictation_enabled = read_bool_pref(**db, "dictation_enabled", true);
  if (auto trigger = read_pref(**db, "hotkey_trigger")) {
    prefs.hotkey_trigger = parse_trigger(*trigger).value_or(1);
  }
  prefs.hud_hotkeys = read_string_pref(**db, "hud_hotkeys", "");
  prefs.dictation_hotkeys = read_string_pref(**db, "dictation_hotkeys", "");
  prefs.field_hotkeys = read_string_pref(**db, "field_hotkeys", "");
  return prefs;
}

std::expected<void, std::string> save_prefs(ActivityStore& store, const BrimwatchPrefs& prefs) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  const std::string trigger = std::to_string(prefs.hotkey_trigger);
  const std::array<std::pair<std::string_view, std::string_view>, 8> rows = {{
      {"capture_enabled", bool_text(prefs.capture_enabled)},
      {"capture_text", bool_text(prefs.capture_text)},
      {"brimwatch_enabled", bool_text(prefs.brimwatch_enabled)},
      {"dictation_enabled", bool_text(prefs.dictation_enabled)},
      {"hotkey_trigger", trigger},
      {"hud_hotkeys", prefs.hud_hotkeys},
      {"dictation_hotkeys", prefs.dictation_hotkeys},
      {"field_hotkeys", prefs.field_hotkeys},
  }};
  for (const auto& [key, value] : rows) {
    if (auto saved = upsert(**db, key, value); !saved) {
      return std::unexpected(fmt::format("save pref {}: {}", key, saved.error()));
    }
  }
  return {};
}

}  // namespace velka::activity_store
