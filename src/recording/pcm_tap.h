// The live PCM feed: the mixed signal resampled to 16 kHz mono 16-bit, sent to every window in
// batches of 1600 samples (100 ms) as "velka:recording:pcm-frame" {"b64": ...}. With a task poster
// a batch's event is built and sent on the poster's thread, off the audio thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velka::recording {

inline constexpr std::string_view kPcmFrameEvent = "velka:recording:pcm-frame";
inline constexpr std::size_t kPcmFrameSamples = 1600;
inline constexpr double kPcmRate = 16000.0;

// Sends an event to every window: name, JSON payload.
using EventEmitter = std::function<void(const std::string& name, const std::string& payload)>;
// Runs a task on another thread, in the order posted.
using TaskPoster = std::function<void(std::function<void()> task)>;

// The event's payload for one batch: {"b64": the samples as 16-bit little-endian, in base64}.
std::string pcm_frame_payload(std::span<const std::int16_t> batch);

class PcmTap {
 public:
  // Without `post` the events are built and sent on the pushing thread.
  PcmTap(EventEmitter emit, std::shared_ptr<const std::atomic<bool>> paused,
         std::shared_ptr<const std::atomic<bool>> recording_active, std::uint32_t source_rate,
         TaskPoster post = nullptr);

  // Takes a block of samples in [-1, 1] at the source rate; sends every full batch.
  void push(std::span<const float> block);

  std::size_t pending() const { return pending_.size(); }
  double frac_pos() const { return frac_pos_; }

 private:
  void send_batch();

  std::shared_ptr<const EventEmitter> emit_;
  TaskPoster post_;
  std::vector<std::int16_t> pending_;
  std::shared_ptr<const std::atomic<bool>> paused_;
  std::shared_ptr<const std::atomic<bool>> recording_active_;
  double frac_pos_ = 0.0;
  std::uint32_t source_rate_;
};

}  // namespace velka::recording
