/*
 * Keeps the application's current hotkey lists behind a lock and hands them out as copies, JSON
 * text or a preset number. Reads go through hotkey_registry_snapshot, so the lists are formatted
 * after the lock is released. Changes go through apply_hotkey_bindings and then
 * persist_brimwatch_prefs, in that order, because saving reads the lists back from the registry.
 */
#include "assistant/hotkey_registry.h"

#include "assistant/switches.h"

namespace velka::assistant {

namespace {

HotkeyList rebuilt(const HotkeyList& list) {
  HotkeyList out;
  out.reserve(list.size());
  for (const auto& binding : list) out.push_back(rebuild_hotkey_binding(binding));
  return out;
}

}  // namespace

std::shared_ptr<HotkeyRegistry> hotkey_registry(const framework::AppHandle& app) {
  if (auto registry = app.try_state<HotkeyRegistry>()) return registry;
  app.manage(std::make_shared<HotkeyRegistry>());  // loses harmlessly to a concurrent first use
  // Looks the state up again instead of returning the object made above, so that two racing first
  // callers end up sharing the registry that was kept.
  return app.try_state<HotkeyRegistry>();
}

HotkeySlots hotkey_registry_snapshot(const framework::AppHandle& app) {
  auto slots = hotkey_registry(app)->lock();
  if (!slots) return default_hotkey_slots();
  return **slots;
}

void apply_hotkey_bindings(const framework::AppHandle& app, const HotkeySlots& slots) {
  // One lock covers all three assignments, so a snapshot sees either the old set or the new one,
  // never a mixture.
  auto current = hotkey_registry(app)->lock();
  if (!current) return;
  (*current)->hud = rebuilt(slots.hud);
  (*current)->dictation = rebuilt(slots.dictation);
  (*current)->field = rebuilt(slots.field);
}

std::string hud_hotkeys_json(const framework::AppHandle& app) {
  return hotkey_list_json(hotkey_registry_snapshot(app).hud);
}

std::string dictation_hotkeys_json(const framework::AppHandle& app) {
  return hotkey_list_json(hotkey_registry_snapshot(app).dictation);
}

std::string field_hotkeys_json(const framework::AppHandle& app) {
  return hotkey_list_json(hotkey_registry_snapshot(app).field);
}

std::int32_t legacy_hotkey_trigger(const framework::AppHandle& app) {
  return legacy_hotkey_trigger(hotkey_registry_snapshot(app).hud);
}

std::expected<HotkeySlots, std::string> set_hotkeys(const framework::AppHandle& app, HotkeyList hud,
                                                    HotkeyList dictation,
                                                    std::optional<HotkeyList> field) {
  // An absent list and an empty one differ: absent copies the current bindings, empty passes
  // validation and clears the slot.
  if (!field) field = hotkey_registry_snapshot(app).field;
  auto validated = validate_hotkey_bindings(
      HotkeySlots{std::move(hud), std::move(dictation), std::move(*field)});
  // A refused set leaves both the registry and the saved preferences as they were.
  if (!validated) return std::unexpected(std::move(validated.error()));
  apply_hotkey_bindings(app, *validated);
  persist_brimwatch_prefs(app);
  return hotkey_registry_snapshot(app);
}

std::expected<void, std::string> set_hotkey_trigger(const framework::AppHandle& app,
                                                    std::int32_t trigger) {
  if (trigger < 0 || trigger > 2) return std::unexpected("invalid hotkey trigger");
  // The other two lists are carried over because applying replaces all three.
  HotkeySlots slots{hud_binding_for_trigger(trigger), hotkey_registry_snapshot(app).dictation,
                    hotkey_registry_snapshot(app).field};
  apply_hotkey_bindings(app, slots);
  persist_brimwatch_prefs(app);
  return {};
}

}  // namespace velka::assistant
