/*
 * Converts blocks of float samples to 16-bit values at a fixed rate, collects them and emits them
 * in batches of equal size. The read position and the unsent samples carry over from one push to
 * the next, so the blocks must come in order.
 */
#include "recording/pcm_tap.h"

#include <algorithm>
#include <cmath>

#include "base/base64.h"
#include "base/json_text.h"
#include "recording/linear_resampler.h"
#include "recording/sample_convert.h"

namespace velka::recording {

std::string pcm_frame_payload(std::span<const std::int16_t> batch) {
  std::vector<std::byte> bytes(batch.size() * 2);
  for (std::size_t i = 0; i < batch.size(); ++i) {
    // The unsigned cast keeps the two's complement bits: -2 becomes 0xFFFE and is stored as FE, FF
    // on any host.
    const auto value = static_cast<std::uint16_t>(batch[i]);
    bytes[2 * i] = std::byte(value & 0xFF);
    bytes[2 * i + 1] = std::byte(value >> 8);
  }
  base::JsonWriter payload;
  payload.begin_object().key("b64").string(base::base64_encode(bytes)).end_object();
  return payload.take();
}

PcmTap::PcmTap(EventEmitter emit, std::shared_ptr<const std::atomic<bool>> paused,
               std::shared_ptr<const std::atomic<bool>> recording_active, std::uint32_t source_rate,
               TaskPoster post)
    : emit_(emit ? std::make_shared<const EventEmitter>(std::move(emit)) : nullptr),
      post_(std::move(post)),
      paused_(std::move(paused)),
      recording_active_(std::move(recording_active)),
      source_rate_(source_rate) {
  pending_.reserve(2 * kPcmFrameSamples);
}

void PcmTap::push(std::span<const float> block) {
  // A rate of 0 would never advance the read position.
  if (!recording_active_->load() || block.empty() || paused_->load() || source_rate_ == 0) return;
  // At 48000 Hz the step is 3.0, so 4800 input samples fill one batch.
  frac_pos_ = resample_linear(block, source_rate_ / kPcmRate, frac_pos_,
                              [this](float v) { pending_.push_back(to_i16(v)); });
  while (pending_.size() >= kPcmFrameSamples) send_batch();
}

void PcmTap::send_batch() {
  const auto batch_end = pending_.begin() + kPcmFrameSamples;
  if (emit_) {
    // The task owns a copy of the batch and shares the emitter, so it may run after `pending_` has
    // changed or the tap is gone.
    auto send = [emit = emit_, batch = std::vector<std::int16_t>(pending_.begin(), batch_end)] {
      (*emit)(std::string(kPcmFrameEvent), pcm_frame_payload(batch));
    };
    if (post_) {
      post_(std::move(send));
    } else {
      send();
    }
  }
  // Runs without an emitter too, which keeps `pending_` from growing.
  pending_.erase(pending_.begin(), batch_end);
}

}  // namespace velka::recording
