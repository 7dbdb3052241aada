// The recording manager: owns the audio thread "velka-audio" and its command channel, decides which
// recording controls are allowed, and keeps the timing from which a take's active time comes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/app.h"
#include "recording/audio_thread.h"
#include "recording/payloads.h"

namespace velka::recording {

struct RecordingTiming {
  std::optional<std::chrono::steady_clock::time_point> started_at;
  std::optional<std::chrono::steady_clock::time_point> paused_at;
  std::chrono::steady_clock::duration paused_total{0};
};

class RecordingManager {
 public:
  using AudioThreadBody = std::function<void(AudioThreadHandles)>;

  // A manager over the PulseAudio microphone; its audio thread starts at once.
  static std::shared_ptr<RecordingManager> create();
  // The same over `environment`, with `body` as the audio thread's body.
  static std::shared_ptr<RecordingManager> create(RecordingEnvironment environment,
                                                  AudioThreadBody body = audio_thread_main);

  // Arms a new take in `recordings_dir`. Fails with "Already recording", "Audio thread not
  // running", "Audio thread did not respond" or the audio thread's own text. The live PCM feed's
  // events are built and sent on the application's main loop.
  std::expected<void, std::string> start(const framework::AppHandle& app,
                                         std::filesystem::path recordings_dir,
                                         bool capture_system_audio);
  // The same with the feed's events sent through `emit`, on the thread of `post` when given, else
  // on the microphone's callback thread.
  std::expected<void, std::string> start(EventEmitter emit, std::filesystem::path recordings_dir,
                                         bool capture_system_audio, TaskPoster post = nullptr);
  // Fail with "Not recording" when no take is armed.
  std::expected<void, std::string> pause();
  std::expected<void, std::string> resume();
  std::expected<RecordingResult, std::string> stop();
  // Ends the take and deletes its file; succeeds at once when no take is armed.
  std::expected<void, std::string> discard();
  // Seconds since signal was last present; 0 while idle or paused.
  double silence_seconds() const;
  // The armed take's file; none once a stop or discard has been asked for.
  std::optional<std::filesystem::path> take_path() const;

  // Shared with the meeting detector: true while a take is armed.
  std::shared_ptr<std::atomic<bool>> recording_active() const { return recording_active_; }
  bool paused() const { return paused_->load(); }

 private:
  RecordingManager(std::shared_ptr<const base::Clock> clock, Sender<AudioCommand> commands);
  // Sends `command` under the command lock; false when the audio thread has ended.
  bool send(AudioCommand command);
  void forget_take_path();
  template <typename T>
  std::expected<T, std::string> await(ReplyReceiver<std::expected<T, std::string>>& reply);

  std::shared_ptr<std::atomic<bool>> paused_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> recording_active_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::uint64_t>> last_voice_ms_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<const base::Clock> clock_;
  std::mutex command_mutex_;
  Sender<AudioCommand> commands_;
  mutable std::mutex timing_mutex_;
  RecordingTiming timing_;
  std::optional<std::filesystem::path> take_path_;  // under timing_mutex_
};

}  // namespace velka::recording
