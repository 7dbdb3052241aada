/*
 * Queues what the system-audio tap delivers and hands it out in the amounts the caller asks for.
 * SystemAudioFeed takes the tap's samples under the slot lock, resamples them into a SampleRing
 * and carries the fractional position over to the next call, so consecutive buffers join up.
 */
#include "recording/system_audio_feed.h"

#include "recording/linear_resampler.h"

namespace velka::recording {

void shutdown_slot(std::shared_ptr<SystemAudioSlot>& take_slot) {
  // A feed may share this slot, so the tap is also removed under the lock; later pulls then find
  // no tap and use up the backlog.
  const std::shared_ptr<SystemAudioSlot> slot = std::exchange(take_slot, nullptr);
  if (!slot) return;
  if (auto tap = slot->lock()) {
    if (**tap) (**tap)->stop();
    (**tap).reset();
  }
}

void SampleRing::push_back(float sample) {
  if (size_ == data_.size()) {
    std::vector<float> grown(data_.size() * 2);
    // Copying in queue order puts the oldest sample at index 0: with four slots and head 3, the
    // order is 3, 0, 1, 2.
    for (std::size_t i = 0; i < size_; ++i) grown[i] = data_[(head_ + i) % data_.size()];
    data_ = std::move(grown);
    head_ = 0;
  }
  data_[(head_ + size_) % data_.size()] = sample;
  ++size_;
}

float SampleRing::pop_front() {
  const float sample = data_[head_];
  head_ = (head_ + 1) % data_.size();
  --size_;
  return sample;
}

void SampleRing::drop_front(std::size_t count) {
  count = std::min(count, size_);
  head_ = (head_ + count) % data_.size();
  size_ -= count;
}

SystemAudioFeed::SystemAudioFeed(std::shared_ptr<SystemAudioSlot> slot, std::uint32_t target_rate)
    : backlog_(kBacklogRoom),
      slot_(std::move(slot)),
      max_backlog_(std::size_t{2} * target_rate),
      target_rate_(target_rate) {}

void SystemAudioFeed::pull(std::vector<float>& out, std::size_t n) {
  std::uint32_t rate = 0;
  drained_.clear();
  if (auto tap = slot_->lock(); tap && **tap) rate = (**tap)->take_samples(drained_);
  pull_with(drained_, rate, out, n);
}

void SystemAudioFeed::pull_with(std::span<const float> samples, std::uint32_t rate,
                                std::vector<float>& out, std::size_t n) {
  out.clear();
  if (!samples.empty() && rate != 0) {
    frac_pos_ = resample_linear(samples, static_cast<double>(rate) / target_rate_, frac_pos_,
                                [this](float v) { backlog_.push_back(v); });
  }
  // Dropping the oldest samples bounds the lag: at 48000 Hz, at most 96000 stay queued.
  if (backlog_.size() > max_backlog_) backlog_.drop_front(backlog_.size() - max_backlog_);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(backlog_.size() > 0 ? backlog_.pop_front() * kScale : 0.0f);
  }
}

}  // namespace velka::recording
