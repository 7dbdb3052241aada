// Recording control and the system-audio checks.
#include "commands/args.h"
#include "commands/bodies.h"
#include "framework/try.h"
#include "recording/recording_manager.h"

namespace velka::lib::commands {

using recording::RecordingManager;

Reply start_recording(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  [[maybe_unused]] auto manager = VELKA_TRY(args.state<RecordingManager>(app, "state"));
  [[maybe_unused]] const bool capture_system_audio =
      VELKA_TRY(args.optional_bool("captureSystemAudio")).value_or(true);
  return not_implemented(call);
}

Reply pause_recording(const AppHandle& app, const CommandCall& call) {
  [[maybe_unused]] auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return not_implemented(call);
}

Reply resume_recording(const AppHandle& app, const CommandCall& call) {
  [[maybe_unused]] auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return not_implemented(call);
}

Reply stop_recording(const AppHandle& app, const CommandCall& call) {
  [[maybe_unused]] auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return not_implemented(call);
}

Reply discard_recording(const AppHandle& app, const CommandCall& call) {
  [[maybe_unused]] auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return not_implemented(call);
}

Reply recording_silence_seconds(const AppHandle& app, const CommandCall& call) {
  [[maybe_unused]] auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return not_implemented(call);
}

void request_system_audio_permission(const AppHandle&, CommandCall call) {
  answer(call, not_implemented(call));
}

void system_audio_self_test(const AppHandle&, CommandCall call) {
  answer(call, not_implemented(call));
}

}  // namespace velka::lib::commands
