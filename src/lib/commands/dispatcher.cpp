/*
 * Routes an incoming command to its handler through one constant table of names, kinds and
 * function pointers. invoke_handler finds the entry with find_command, then runs it on the calling
 * thread or moves the call into a spawned task, as the entry's kind tells. Handlers share one
 * signature that takes the call by value; a body that returns a Reply is fitted to it by
 * replying<>, which also sends the answer. The table never changes at run time, so lookups from
 * several threads need no lock.
 */
#include "lib/commands/dispatcher.h"

#include <array>

#include "lib/commands/bodies.h"

namespace velka::lib::commands {

namespace {

constexpr auto kSync = Kind::kSync;
constexpr auto kAsync = Kind::kAsync;

// The kind and the wrapper are separate choices: start_recording runs in a task yet still answers
// through replying<>. An entry without replying<> receives the call itself, so its body must see
// to the answer. Names must stay unique, because the lookup stops at the first match and a second
// entry of the same name would never run.
constexpr std::array kCommands = std::to_array<CommandSpec>({
    {"start_recording", kAsync, replying<start_recording>},
    {"pause_recording", kAsync, replying<pause_recording>},
    {"resume_recording", kAsync, replying<resume_recording>},
    {"stop_recording", kAsync, replying<stop_recording>},
    {"discard_recording", kAsync, replying<discard_recording>},
    {"request_system_audio_permission", kAsync, request_system_audio_permission},
    {"system_audio_self_test", kAsync, system_audio_self_test},
    {"compress_recording_file", kAsync, compress_recording_file},
    {"compress_recording_file_opus", kAsync, compress_recording_file_opus},
    {"transcode_import_to_opus", kAsync, transcode_import_to_opus},
    {"activity_insert_text", kAsync, activity_insert_text},
    {"read_recording_file", kSync, replying<read_recording_file>},
    {"read_recording_file_chunk", kSync, replying<read_recording_file_chunk>},
    {"recording_file_size", kSync, replying<recording_file_size>},
    {"save_bytes_to_file", kSync, replying<save_bytes_to_file>},
    {"reveal_in_finder", kSync, replying<reveal_in_finder>},
    {"recordings_dir_path", kSync, replying<recordings_dir_path>},
    {"cleanup_recording_file", kSync, replying<cleanup_recording_file>},
    {"list_orphaned_recordings", kSync, replying<list_orphaned_recordings>},
    {"cleanup_orphaned_recording_files", kSync, replying<cleanup_orphaned_recording_files>},
    {"recording_silence_seconds", kSync, replying<recording_silence_seconds>},
    {"recording_take_path", kSync, replying<recording_take_path>},
    {"set_tray_recording", kSync, replying<set_tray_recording>},
    {"activity_status", kSync, replying<activity_status>},
    {"activity_set_enabled", kSync, replying<activity_set_enabled>},
    {"activity_set_dictation_enabled", kSync, replying<activity_set_dictation_enabled>},
    {"activity_set_hotkeys", kSync, replying<activity_set_hotkeys>},
    {"activity_hotkey_status", kSync, replying<activity_hotkey_status>},
    {"activity_set_hotkey_trigger", kSync, replying<activity_set_hotkey_trigger>},
    {"activity_search", kSync, replying<activity_search>},
    {"activity_recent", kSync, replying<activity_recent>},
    {"activity_get_snapshots", kSync, replying<activity_get_snapshots>},
    {"activity_app_usage", kSync, replying<activity_app_usage>},
    {"activity_list_candidates", kSync, replying<activity_list_candidates>},
    {"activity_add_candidate", kSync, replying<activity_add_candidate>},
    {"activity_set_candidate_status", kSync, replying<activity_set_candidate_status>},
    {"activity_overlay_dismiss", kSync, replying<activity_overlay_dismiss>},
    {"activity_overlay_focus", kSync, replying<activity_overlay_focus>},
    {"activity_overlay_set_height", kSync, replying<activity_overlay_set_height>},
    {"things_probe", kSync, replying<things_probe>},
    {"things_installed", kSync, replying<things_installed>},
    {"add_task_to_things", kSync, replying<add_task_to_things>},
    {"reminders_available", kSync, replying<reminders_available>},
    {"add_task_to_reminders", kSync, replying<add_task_to_reminders>},
    {"microphone_permission_status", kSync, replying<microphone_permission_status>},
    {"request_microphone_permission", kSync, replying<request_microphone_permission>},
    {"system_audio_permission_status", kSync, replying<system_audio_permission_status>},
    {"activity_hotkey_record", kSync, replying<activity_hotkey_record>},
    {"activity_focused_draft", kSync, replying<activity_focused_draft>},
    {"activity_open_application", kSync, replying<activity_open_application>},
    {"activity_request_accessibility", kSync, replying<activity_request_accessibility>},
    {"activity_trigger_tick", kSync, replying<activity_trigger_tick>},
    {"activity_set_self_field_focused", kSync, replying<activity_set_self_field_focused>},
    {"apply_overlay_window_behavior", kSync, replying<apply_overlay_window_behavior>},
});

// Makes the build fail when an entry is added or lost by accident; change the count together with
// the table.
static_assert(kCommands.size() == 54);

}  // namespace

// The span views an array with static storage, so callers may keep it for the life of the program.
std::span<const CommandSpec> command_table() { return kCommands; }

// Scans the table in order and compares whole names, case included. The pointer leads into the
// constant table, so it stays valid and nobody frees it.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

bool invoke_handler(const framework::AppHandle& app, framework::CommandCall call) {
  // The name must be looked up before either branch below moves the call away.
  const CommandSpec* spec = find_command(call.name);
  if (spec == nullptr) return false;
  if (spec->kind == Kind::kSync) {
    spec->run(app, std::move(call));
  } else {
    // The task may run after this function has returned, so it owns copies of the app handle and
    // the function pointer and takes the call by move. The lambda is mutable because it moves the
    // captured call out again, which also means it can run only once.
    app.runtime().spawn(
        [app, run = spec->run, call = std::move(call)]() mutable { run(app, std::move(call)); });
  }
  // For an asynchronous command this says only that the task was handed over; success or failure
  // reaches the caller through the responder.
  return true;
}

}  // namespace velka::lib::commands
