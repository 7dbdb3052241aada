// Every command of the table; each reads its arguments in order, runs its body and answers.
// Most answer by returning; those that hand work to the blocking pool answer through the call.
#pragma once

#include "lib/commands/reply.h"

namespace velka::lib::commands {

using framework::AppHandle;
using framework::CommandCall;

// Recording control (asynchronous) and silence seconds.
Reply start_recording(const AppHandle& app, const CommandCall& call);
Reply pause_recording(const AppHandle& app, const CommandCall& call);
Reply resume_recording(const AppHandle& app, const CommandCall& call);
Reply stop_recording(const AppHandle& app, const CommandCall& call);
Reply discard_recording(const AppHandle& app, const CommandCall& call);
Reply recording_silence_seconds(const AppHandle& app, const CommandCall& call);
Reply recording_take_path(const AppHandle& app, const CommandCall& call);

// System audio (asynchronous).
void request_system_audio_permission(const AppHandle& app, CommandCall call);
void system_audio_self_test(const AppHandle& app, CommandCall call);

// Recording files, compression and import.
Reply read_recording_file(const AppHandle& app, const CommandCall& call);
Reply read_recording_file_chunk(const AppHandle& app, const CommandCall& call);
Reply recording_file_size(const AppHandle& app, const CommandCall& call);
Reply save_bytes_to_file(const AppHandle& app, const CommandCall& call);
Reply reveal_in_finder(const AppHandle& app, const CommandCall& call);
Reply recordings_dir_path(const AppHandle& app, const CommandCall& call);
Reply cleanup_recording_file(const AppHandle& app, const CommandCall& call);
Reply list_orphaned_recordings(const AppHandle& app, const CommandCall& call);
Reply cleanup_orphaned_recording_files(const AppHandle& app, const CommandCall& call);
void compress_recording_file(const AppHandle& app, CommandCall call);
void compress_recording_file_opus(const AppHandle& app, CommandCall call);
void transcode_import_to_opus(const AppHandle& app, CommandCall call);

// Tray.
Reply set_tray_recording(const AppHandle& app, const CommandCall& call);

// Assistant switches, hotkeys, queries and bar window.
Reply activity_status(const AppHandle& app, const CommandCall& call);
Reply activity_set_enabled(const AppHandle& app, const CommandCall& call);
Reply activity_set_dictation_enabled(const AppHandle& app, const CommandCall& call);
Reply activity_set_hotkeys(const AppHandle& app, const CommandCall& call);
Reply activity_hotkey_status(const AppHandle& app, const CommandCall& call);
Reply activity_set_hotkey_trigger(const AppHandle& app, const CommandCall& call);
Reply activity_search(const AppHandle& app, const CommandCall& call);
Reply activity_recent(const AppHandle& app, const CommandCall& call);
Reply activity_get_snapshots(const AppHandle& app, const CommandCall& call);
Reply activity_app_usage(const AppHandle& app, const CommandCall& call);
Reply activity_list_candidates(const AppHandle& app, const CommandCall& call);
Reply activity_add_candidate(const AppHandle& app, const CommandCall& call);
Reply activity_set_candidate_status(const AppHandle& app, const CommandCall& call);
Reply activity_overlay_dismiss(const AppHandle& app, const CommandCall& call);
Reply activity_overlay_focus(const AppHandle& app, const CommandCall& call);
Reply activity_overlay_set_height(const AppHandle& app, const CommandCall& call);
void activity_insert_text(const AppHandle& app, CommandCall call);

// Commands whose work exists only on macOS: fixed answers here.
Reply things_probe(const AppHandle& app, const CommandCall& call);
Reply things_installed(const AppHandle& app, const CommandCall& call);
Reply add_task_to_things(const AppHandle& app, const CommandCall& call);
Reply reminders_available(const AppHandle& app, const CommandCall& call);
Reply add_task_to_reminders(const AppHandle& app, const CommandCall& call);
Reply microphone_permission_status(const AppHandle& app, const CommandCall& call);
Reply request_microphone_permission(const AppHandle& app, const CommandCall& call);
Reply system_audio_permission_status(const AppHandle& app, const CommandCall& call);
Reply activity_request_accessibility(const AppHandle& app, const CommandCall& call);
Reply activity_hotkey_record(const AppHandle& app, const CommandCall& call);
Reply activity_focused_draft(const AppHandle& app, const CommandCall& call);
Reply activity_open_application(const AppHandle& app, const CommandCall& call);
Reply activity_trigger_tick(const AppHandle& app, const CommandCall& call);
Reply activity_set_self_field_focused(const AppHandle& app, const CommandCall& call);
Reply apply_overlay_window_behavior(const AppHandle& app, const CommandCall& call);

}  // namespace velka::lib::commands
