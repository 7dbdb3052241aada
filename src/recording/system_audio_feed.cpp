#include "recording/system_audio_feed.h"

#include <tuple>

namespace velka::recording {

void shutdown_slot(std::shared_ptr<SystemAudioSlot>& take_slot) {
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
  out.clear();
  std::vector<float> samples;
  std::uint32_t rate = 0;
  if (auto tap = slot_->lock(); tap && **tap) {
    std::tie(samples, rate) = (**tap)->take_samples();
  }
  if (!samples.empty() && rate != 0) resample_into_backlog(samples, rate);
  if (backlog_.size() > max_backlog_) backlog_.drop_front(backlog_.size() - max_backlog_);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(backlog_.size() > 0 ? backlog_.pop_front() * kScale : 0.0f);
  }
}

void SystemAudioFeed::resample_into_backlog(const std::vector<float>& samples, std::uint32_t rate) {
  const double step = static_cast<double>(rate) / target_rate_;
  const double length = static_cast<double>(samples.size());
  double pos = frac_pos_;
  while (pos < length) {
    const auto i = static_cast<std::size_t>(pos);
    const float s0 = samples[i];
    const float s1 = i + 1 < samples.size() ? samples[i + 1] : s0;
    backlog_.push_back(s0 + (s1 - s0) * static_cast<float>(pos - static_cast<double>(i)));
    pos += step;
  }
  frac_pos_ = std::max(pos - length, 0.0);
}

}  // namespace velka::recording
