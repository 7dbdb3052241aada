/*
 * Turns each block of microphone samples into a mono mix that goes to the take's WAV file and then
 * to the live PCM tap. The three format callbacks first check that the stream's take is current,
 * active and not paused, then fill mic_buf_ with floats and hand over to process(). That levels
 * the microphone, adds the system audio when there is a feed, and calls write_mix(), whose answer
 * decides whether the tap and the last-voice time are updated. The buffers are reused from block
 * to block, so each step clears its own before filling it.
 */
#include "recording/capture_callback.h"

#include <fmt/format.h>

#include <algorithm>

#include "recording/sample_convert.h"

namespace velka::recording {

namespace {

constexpr float kI16Scale = 1.0f / 32768.0f;

float max_rate(std::uint32_t rate) { return static_cast<float>(std::max<std::uint32_t>(rate, 1)); }

}  // namespace

// The level guards take their reports from shared_, which must therefore stay declared before them
// in the class. channels_ is raised to at least 1 because it is both the loop stride and a
// divisor.
CaptureCallbackState::CaptureCallbackState(CaptureSetup setup)
    : pcm_(std::move(setup.pcm)),
      far_feed_(std::move(setup.far_feed)),
      shared_(std::move(setup.shared)),
      paused_(std::move(setup.paused)),
      mic_guard_(shared_->mic_report, max_rate(setup.sample_rate)),
      far_guard_(shared_->far_report, max_rate(setup.sample_rate)),
      last_voice_ms_(std::move(setup.last_voice_ms)),
      stream_recording_id_(setup.stream_recording_id),
      channels_(std::max<std::uint32_t>(setup.channels, 1)),
      clock_(std::move(setup.clock)) {
  mic_buf_.reserve(kScratchSamples);
  far_buf_.reserve(kScratchSamples);
  mix_buf_.reserve(kScratchSamples);
  out_buf_.reserve(kScratchSamples);
}

bool CaptureCallbackState::accepts() const {
  return shared_->recording_id.load() == stream_recording_id_ && shared_->active.load() &&
         !paused_->load();
}

void CaptureCallbackState::on_f32(std::span<const float> samples) {
  if (!accepts()) return;
  mic_buf_.clear();
  // Keeps only the first channel of each frame: 960 stereo samples become 480 mono ones.
  for (std::size_t i = 0; i < samples.size(); i += channels_) mic_buf_.push_back(samples[i]);
  process(samples.size());
}

void CaptureCallbackState::on_i16(std::span<const std::int16_t> samples) {
  if (!accepts()) return;
  mic_buf_.clear();
  for (std::size_t i = 0; i < samples.size(); i += channels_) {
    mic_buf_.push_back(static_cast<float>(samples[i]) * kI16Scale);
  }
  process(samples.size());
}

void CaptureCallbackState::on_u16(std::span<const std::uint16_t> samples) {
  if (!accepts()) return;
  mic_buf_.clear();
  for (std::size_t i = 0; i < samples.size(); i += channels_) {
    // Unsigned samples are centred on 32768: 0 becomes -1.0 and 32768 becomes 0.0.
    mic_buf_.push_back((static_cast<float>(samples[i]) - 32768.0f) * kI16Scale);
  }
  process(samples.size());
}

void CaptureCallbackState::process(std::size_t sample_count) {
  const std::size_t frames = sample_count / channels_;
  bool signal = mic_guard_.process(mic_buf_);
  far_buf_.clear();
  if (far_feed_) {
    far_feed_->pull(far_buf_, frames);
    // The guard call stands left of || so that it runs even when the microphone already had
    // signal.
    signal = far_guard_.process(far_buf_) || signal;
  }

  mix_buf_.clear();
  if (sample_count >= channels_) {
    for (std::size_t j = 0; j < frames; ++j) {
      // A feed that delivers fewer samples than the microphone is filled up with silence.
      const float far = j < far_buf_.size() ? far_buf_[j] : 0.0f;
      mix_buf_.push_back(std::clamp(mic_buf_[j] + far, -1.0f, 1.0f));
    }
  }
  if (!write_mix()) return;
  if (signal) last_voice_ms_->store(base::unix_millis(clock_->wall_now()));
  pcm_.push(mix_buf_);
}

bool CaptureCallbackState::write_mix() {
  auto writer = shared_->writer.lock();
  if (!writer) return true;
  // Checked again under the lock, since another take may have begun after accepts() let this block
  // through.
  if (shared_->recording_id.load() != stream_recording_id_) return false;
  WavWriter* file = (*writer)->get();
  if (file == nullptr) return true;
  out_buf_.clear();
  for (const float sample : mix_buf_) out_buf_.push_back(to_i16(sample));
  // The state before the write is kept so that reaching the limit or failing is logged once, not
  // for every later block.
  const bool was_full = file->full();
  const bool was_failed = file->failed();
  const auto written = file->write(out_buf_);
  if (written) {
    shared_->samples_written.fetch_add(*written);
  } else if (!was_failed) {
    fmt::print(stderr, "[Recording] WAV write failed: {} — later audio of this take is dropped\n",
               written.error());
  }
  if (!was_full && file->full()) {
    fmt::print(
        stderr,
        "[Recording] WAV file reached its 4 GiB size limit — the file was finalised after {} "
        "samples; later audio of this take is dropped\n",
        file->samples_taken());
  }
  return true;
}

void on_input_error(const std::string& description) {
  fmt::print(stderr, "[Recording] audio error: {}\n", description);
}

}  // namespace velka::recording
