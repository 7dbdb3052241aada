// Recording control and the system-audio checks.
#include "base/try.h"
#include "base/utf8.h"
#include "lib/commands/args.h"
#include "lib/commands/bodies.h"
#include "recording/recording_manager.h"
#include "recording/recordings_dir.h"
#include "system_audio/self_test.h"

namespace velka::lib::commands {

using recording::RecordingManager;

// Everything that can fail early, the manager lookup, the flag and the directory, comes before
// start, so a failure there leaves the manager untouched.
Reply start_recording(const AppHandle& app, const CommandCall& call) {
  Args args(call);
  auto manager = VELKA_TRY(args.state<RecordingManager>(app, "state"));
  // Leaving the flag out means system audio is captured; only an explicit false turns it off. A
  // value that cannot be read is an error and does not fall back to true.
  const bool capture_system_audio =
      VELKA_TRY(args.optional_bool("captureSystemAudio")).value_or(true);
  auto dir = VELKA_TRY(recording::recordings_dir(app));
  if (auto started = manager->start(app, std::move(dir), capture_system_audio); !started) {
    return std::unexpected(started.error());
  }
  return null_reply();
}

// The manager decides whether pausing is possible at this point; its refusal becomes the rejection
// text unchanged.
Reply pause_recording(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  if (auto paused = manager->pause(); !paused) return std::unexpected(paused.error());
  return null_reply();
}

Reply resume_recording(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  if (auto resumed = manager->resume(); !resumed) return std::unexpected(resumed.error());
  return null_reply();
}

// The one control command here that answers with data: the finished recording's details, or the
// manager's error.
Reply stop_recording(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  const recording::RecordingResult result = VELKA_TRY(manager->stop());
  return json_reply(to_json(result));
}

// Unlike stop_recording, success answers null, so the caller gets no file details back.
Reply discard_recording(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  if (auto discarded = manager->discard(); !discarded) return std::unexpected(discarded.error());
  return null_reply();
}

Reply recording_take_path(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  // Having no path is a normal state and is answered with null, not with a rejection.
  const auto path = manager->take_path();
  return path ? string_reply(base::path_text(*path)) : null_reply();
}

Reply recording_silence_seconds(const AppHandle& app, const CommandCall& call) {
  auto manager = VELKA_TRY(Args(call).state<RecordingManager>(app, "state"));
  return json_reply(base::json_f64(manager->silence_seconds()));
}

// The probe runs on the blocking pool, so the thread that took the command is not held up. The
// callback owns the call and answers it when the probe ends.
void request_system_audio_permission(const AppHandle& app, CommandCall call) {
  app.runtime().spawn_blocking<bool>(
      [] {
        return system_audio::probe_system_audio_permission(system_audio::default_tap_environment());
      },
      [call = std::move(call)](std::expected<bool, std::string> granted) {
        // A probe that could not be completed counts as not granted, so this command answers true
        // or false and does not reject.
        answer(call, bool_reply(granted.value_or(false)));
      });
}

// Rejects only when the job itself fails to complete. A test that ran and found trouble is still a
// successful answer, with its findings in the fields.
void system_audio_self_test(const AppHandle& app, CommandCall call) {
  app.runtime().spawn_blocking<system_audio::SystemAudioSelfTest>(
      [] {
        return system_audio::run_system_audio_self_test(system_audio::default_tap_environment());
      },
      [call = std::move(call)](std::expected<system_audio::SystemAudioSelfTest, std::string> test) {
        if (!test) return answer(call, std::unexpected(test.error()));
        answer(call, json_reply(to_json(*test)));
      });
}

}  // namespace velka::lib::commands
