// The microphone stream's callbacks: level the microphone, mix in the system audio, write the mix
// as 16-bit samples, note when there was signal and feed the live PCM tap.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "recording/level_guard.h"
#include "recording/pcm_tap.h"
#include "recording/shared_recording.h"
#include "recording/system_audio_feed.h"

namespace velka::recording {

// Room for one capture fragment of mono samples (platform/pulse/pulse_record_stream.h).
inline constexpr std::size_t kScratchSamples = 9600;

struct CaptureSetup {
  PcmTap pcm;
  std::optional<SystemAudioFeed> far_feed;  // present when the take captures system audio
  std::shared_ptr<SharedRecording> shared;
  std::shared_ptr<const std::atomic<bool>> paused;
  std::shared_ptr<std::atomic<std::uint64_t>> last_voice_ms;
  std::uint64_t stream_recording_id = 0;
  std::uint32_t channels = 1;
  std::uint32_t sample_rate = 0;
  std::shared_ptr<const base::Clock> clock;
};

// One per input stream, owned by its data callback.
class CaptureCallbackState {
 public:
  explicit CaptureCallbackState(CaptureSetup setup);

  void on_f32(std::span<const float> samples);
  void on_i16(std::span<const std::int16_t> samples);
  void on_u16(std::span<const std::uint16_t> samples);

  const LevelGuard& mic_guard() const { return mic_guard_; }
  const PcmTap& pcm() const { return pcm_; }

 private:
  bool accepts() const;
  // Steps after the microphone channel is in mic_buf_.
  void process(std::size_t sample_count);
  // Writes the mix under the writer lock; false when the take ended meanwhile.
  bool write_mix();

  PcmTap pcm_;
  std::vector<float> mic_buf_;
  std::vector<float> far_buf_;
  std::vector<float> mix_buf_;
  std::vector<std::int16_t> out_buf_;
  std::optional<SystemAudioFeed> far_feed_;
  std::shared_ptr<SharedRecording> shared_;
  std::shared_ptr<const std::atomic<bool>> paused_;
  LevelGuard mic_guard_;
  LevelGuard far_guard_;
  std::shared_ptr<std::atomic<std::uint64_t>> last_voice_ms_;
  std::uint64_t stream_recording_id_;
  std::uint32_t channels_;
  std::shared_ptr<const base::Clock> clock_;
};

// The stream's error callback: logs the description.
void on_input_error(const std::string& description);

}  // namespace velka::recording
