#include "recording/pcm_tap.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "framework/json_text.h"
#include "recording/base64.h"
#include "recording/sample_convert.h"

namespace velka::recording {

PcmTap::PcmTap(EventEmitter emit, std::shared_ptr<const std::atomic<bool>> paused,
               std::shared_ptr<const std::atomic<bool>> recording_active, std::uint32_t source_rate)
    : emit_(std::move(emit)),
      paused_(std::move(paused)),
      recording_active_(std::move(recording_active)),
      source_rate_(source_rate) {
  pending_.reserve(2 * kPcmFrameSamples);
}

void PcmTap::push(std::span<const float> block) {
  // A rate of 0 would never advance the read position.
  if (!recording_active_->load() || block.empty() || paused_->load() || source_rate_ == 0) return;
  const double step = source_rate_ / kPcmRate;
  const double n = static_cast<double>(block.size());
  double pos = frac_pos_;
  while (pos < n) {
    const auto i = static_cast<std::size_t>(pos);
    const float s0 = block[i];
    const float s1 = i + 1 < block.size() ? block[i + 1] : s0;
    const float v = s0 + (s1 - s0) * static_cast<float>(pos - static_cast<double>(i));
    pending_.push_back(to_i16(v));
    pos += step;
  }
  frac_pos_ = std::max(pos - n, 0.0);
  while (pending_.size() >= kPcmFrameSamples) send_batch();
}

void PcmTap::send_batch() {
  std::array<std::byte, kPcmFrameSamples * 2> bytes;
  for (std::size_t i = 0; i < kPcmFrameSamples; ++i) {
    const auto value = static_cast<std::uint16_t>(pending_[i]);
    bytes[2 * i] = std::byte(value & 0xFF);
    bytes[2 * i + 1] = std::byte(value >> 8);
  }
  pending_.erase(pending_.begin(), pending_.begin() + kPcmFrameSamples);
  framework::JsonWriter payload;
  payload.begin_object().key("b64").string(base64_encode(bytes)).end_object();
  if (emit_) emit_(std::string(kPcmFrameEvent), payload.take());
}

}  // namespace velka::recording
