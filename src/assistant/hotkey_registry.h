// The current hotkey bindings, one registry per application behind one breakable lock. There is
// no key hook on this platform: the registry only stores and reports.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "assistant/hotkeys.h"
#include "base/guarded.h"
#include "framework/app.h"

namespace velka::assistant {

class HotkeyRegistry final : public base::Guarded<HotkeySlots> {
 public:
  HotkeyRegistry() : Guarded(default_hotkey_slots()) {}
};

// The application's registry, made with the defaults on first use.
std::shared_ptr<HotkeyRegistry> hotkey_registry(const framework::AppHandle& app);

// Copies of the three lists; the defaults when the registry's lock is broken.
HotkeySlots hotkey_registry_snapshot(const framework::AppHandle& app);
// Replaces the three lists, every binding rebuilt; stores nothing when the lock is broken.
void apply_hotkey_bindings(const framework::AppHandle& app, const HotkeySlots& slots);

std::string hud_hotkeys_json(const framework::AppHandle& app);
std::string dictation_hotkeys_json(const framework::AppHandle& app);
std::string field_hotkeys_json(const framework::AppHandle& app);
std::int32_t legacy_hotkey_trigger(const framework::AppHandle& app);

// Validates and applies a new set (an absent `field` keeps the current one), saves the
// preferences, and answers the registry afterwards.
std::expected<HotkeySlots, std::string> set_hotkeys(const framework::AppHandle& app, HotkeyList hud,
                                                    HotkeyList dictation,
                                                    std::optional<HotkeyList> field);
// Makes `hud` the preset `trigger` (0 to 2) without validation and saves the preferences.
std::expected<void, std::string> set_hotkey_trigger(const framework::AppHandle& app,
                                                    std::int32_t trigger);

}  // namespace velka::assistant
