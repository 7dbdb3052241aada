// The system-audio mixing feed: bridges the loopback tap's clock and rate to the microphone's.
// Once per microphone buffer it drains the tap, resamples linearly to the microphone rate into a
// bounded backlog (two seconds), and hands out the samples wanted, scaled to 0.85, padded with
// silence when the backlog runs dry.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/guarded.h"
#include "system_audio/system_audio_tap.h"

namespace velka::recording {

// One per take that captures system audio: holds the take's tap once its capture has started.
// Its lock is the slot lock.
using SystemAudioSlot = base::Guarded<std::unique_ptr<system_audio::SystemAudioTap>>;

// Empties `take_slot` and stops the tap it held (joining its capture thread).
void shutdown_slot(std::shared_ptr<SystemAudioSlot>& take_slot);

// A queue of samples, oldest first, that reallocates only when a burst outgrows its room.
class SampleRing {
 public:
  explicit SampleRing(std::size_t capacity) : data_(std::max<std::size_t>(capacity, 1)) {}
  std::size_t size() const { return size_; }
  void push_back(float sample);
  float pop_front();
  void drop_front(std::size_t count);

 private:
  std::vector<float> data_;
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

class SystemAudioFeed {
 public:
  static constexpr std::size_t kBacklogRoom = 8192;
  static constexpr float kScale = 0.85f;

  SystemAudioFeed(std::shared_ptr<SystemAudioSlot> slot, std::uint32_t target_rate);

  // Drains the slot's tap, then pull_with() what it gave.
  void pull(std::vector<float>& out, std::size_t n);
  // Resamples `samples` (at `rate`; none when it is 0) into the backlog and replaces `out` with
  // exactly `n` samples from its front.
  void pull_with(std::span<const float> samples, std::uint32_t rate, std::vector<float>& out,
                 std::size_t n);

  std::size_t backlog() const { return backlog_.size(); }
  double frac_pos() const { return frac_pos_; }

 private:
  SampleRing backlog_;
  std::vector<float> drained_;  // the tap's samples of the last pull; its room goes back and forth
  std::shared_ptr<SystemAudioSlot> slot_;
  double frac_pos_ = 0.0;
  std::size_t max_backlog_;
  std::uint32_t target_rate_;
};

}  // namespace velka::recording
