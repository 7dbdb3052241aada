// The audio thread "velka-audio": the only place where takes are armed, finished and thrown away.
// It serves the recording manager's commands one at a time until the channel closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "base/clock.h"
#include "platform/audio_input.h"
#include "recording/channel.h"
#include "recording/payloads.h"
#include "recording/pcm_tap.h"
#include "recording/wav_writer.h"
#include "system_audio/system_audio_tap.h"

namespace velka::recording {

// What the recording engine takes from outside; tests put scripted parts in.
struct RecordingEnvironment {
  std::shared_ptr<platform::AudioInput> audio_input;
  std::shared_ptr<const base::Clock> clock;
  WavLimits wav_limits;
  // How a take's system-audio tap is made; without a source factory takes record the microphone
  // alone.
  system_audio::TapEnvironment system_audio;
};

// The PulseAudio microphone and loopback, and the real clocks.
RecordingEnvironment default_recording_environment();

// A started take answers its file.
using StartReply = std::expected<std::filesystem::path, std::string>;
using DiscardReply = std::expected<void, std::string>;
using StopReply = std::expected<RecordingResult, std::string>;

struct StartCommand {
  EventEmitter emit;  // the take's PCM feed sends its events through it
  TaskPoster post;    // and builds them on this poster's thread, when there is one
  ReplySender<StartReply> reply;
  std::filesystem::path recordings_dir;
  bool capture_system_audio = false;
};

struct StopCommand {
  double active_secs = 0.0;  // seconds of the take that were not paused
  ReplySender<StopReply> reply;
};

struct DiscardCommand {
  ReplySender<DiscardReply> reply;
};

using AudioCommand = std::variant<StartCommand, StopCommand, DiscardCommand>;

// What the audio thread is started with.
struct AudioThreadHandles {
  Receiver<AudioCommand> commands;
  std::shared_ptr<std::atomic<bool>> paused;
  std::shared_ptr<std::atomic<bool>> recording_active;
  std::shared_ptr<std::atomic<std::uint64_t>> last_voice_ms;
  RecordingEnvironment environment;
};

// The thread's body: returns when the command channel closes.
void audio_thread_main(AudioThreadHandles handles);

}  // namespace velka::recording
