// Commands whose real work needs macOS: they read their arguments like every command, then give
// their fixed answers and change nothing.
#include "base/try.h"
#include "lib/commands/args.h"
#include "lib/commands/bodies.h"

namespace velka::lib::commands {

namespace {

constexpr std::string_view kThingsOnlyOnMac = "Things is only available on macOS.";
constexpr std::string_view kRemindersOnlyOnMac = "Apple Reminders is only available on macOS.";
constexpr std::int32_t kMicrophoneAuthorized = 3;

}  // namespace

// Rejects with a reason, whereas things_installed answers a plain false; a caller that wants the
// explanation has to use this one.
Reply things_probe(const AppHandle&, const CommandCall&) {
  return std::unexpected(std::string(kThingsOnlyOnMac));
}

Reply things_installed(const AppHandle&, const CommandCall&) { return bool_reply(false); }

// Shares the answer of things_installed, so changing that function changes this command too.
Reply reminders_available(const AppHandle& app, const CommandCall& call) {
  return things_installed(app, call);
}

Reply request_microphone_permission(const AppHandle&, const CommandCall&) { return null_reply(); }

// A fixed answer without a probe; request_system_audio_permission is the command that runs one.
Reply system_audio_permission_status(const AppHandle&, const CommandCall&) {
  return bool_reply(true);
}

Reply activity_trigger_tick(const AppHandle&, const CommandCall&) { return null_reply(); }

// Borrows the null answer of activity_trigger_tick, so the two change together.
Reply activity_request_accessibility(const AppHandle& app, const CommandCall& call) {
  return activity_trigger_tick(app, call);
}

// The reminder is parsed and then dropped. Parsing comes first so that a malformed one is reported
// as an argument error and not hidden behind the platform message.
Reply add_task_to_things(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).reminder("reminder"));
  return std::unexpected(std::string(kThingsOnlyOnMac));
}

// Keeps the same order as add_task_to_things: argument errors win over the platform message.
Reply add_task_to_reminders(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).reminder("reminder"));
  return std::unexpected(std::string(kRemindersOnlyOnMac));
}

// Sent as a bare JSON number, 3, not as a string or a boolean.
Reply microphone_permission_status(const AppHandle&, const CommandCall&) {
  return json_reply(std::to_string(kMicrophoneAuthorized));
}

// Slots fall into three groups: "cancel" and "off" succeed with null, as there is nothing to stop;
// "hud", "dictation" and "field" are known but refused; any other text is invalid. The comparison
// is exact, so "HUD" counts as invalid.
Reply activity_hotkey_record(const AppHandle&, const CommandCall& call) {
  const std::string slot = VELKA_TRY(Args(call).text("slot"));
  if (slot == "cancel" || slot == "off") return null_reply();
  if (slot == "hud" || slot == "dictation" || slot == "field") {
    return std::unexpected("hotkeys are macOS-only");
  }
  return std::unexpected("invalid record slot");
}

// Both texts are sent as null rather than left out, so a reader finds the same four keys each
// time.
Reply activity_focused_draft(const AppHandle&, const CommandCall&) {
  return json_reply(base::JsonWriter()
                        .begin_object()
                        .key("fieldText")
                        .null()
                        .key("hasFocusedField")
                        .boolean(false)
                        .key("hasSelection")
                        .boolean(false)
                        .key("selectedText")
                        .null()
                        .end_object()
                        .take());
}

// A bad name argument rejects the call; a good one gets false, meaning that nothing was opened.
Reply activity_open_application(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).name("name"));
  return bool_reply(false);
}

// The flag is checked and then ignored, so a wrong argument is reported even though nothing uses
// it.
Reply activity_set_self_field_focused(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).boolean("focused"));
  return null_reply();
}

Reply apply_overlay_window_behavior(const AppHandle&, const CommandCall& call) {
  VELKA_TRY(Args(call).name("label"));
  return null_reply();
}

}  // namespace velka::lib::commands
