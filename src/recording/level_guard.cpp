/*
 * Tracks how loud a signal is from block to block and turns that into a gain ramped across the
 * samples. Each call updates the envelope, derives the next gain from it and from the block's own
 * peak, then applies and publishes that gain. State carries over between calls, so the blocks of
 * one signal must come in order.
 */
#include "recording/level_guard.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace velka::recording {

void LevelReport::store(float gain, float max_gain) {
  gain_bits_.store(std::bit_cast<std::uint32_t>(gain));
  max_gain_bits_.store(std::bit_cast<std::uint32_t>(max_gain));
}

float LevelReport::read(const std::atomic<std::uint32_t>& bits) {
  const std::uint32_t word = bits.load();
  return word == 0 ? 1.0f : std::bit_cast<float>(word);
}

LevelGuard::LevelGuard(std::shared_ptr<LevelReport> report, float sample_rate)
    : report_(std::move(report)), sample_rate_(sample_rate) {}

bool LevelGuard::process(std::span<float> block) {
  if (block.empty()) return false;
  float peak = 0.0f;
  for (const float sample : block) {
    const float magnitude = std::fabs(sample);
    if (magnitude > peak) peak = magnitude;  // NaN compares false and is passed over
  }
  const float dt = static_cast<float>(block.size()) / sample_rate_;
  const float g = gain_;
  envelope_ *= std::exp(-0.25f * dt);
  const bool signal = peak > kSignalGate;
  float next = g;
  if (signal) {
    if (peak > envelope_) {
      envelope_ = peak;
    } else {
      envelope_ += (peak - envelope_) * (1.0f - std::exp(-0.5f * dt));
    }
    const float desired =
        std::clamp(kTargetLevel / std::max(envelope_, kEnvelopeFloor), kMinGain, kMaxGain);
    // The step depends on time, not on the number of blocks: 480 samples at 48000 Hz are 0.01 s,
    // so the gain may rise by 0.06 dB or fall by 0.3 dB.
    if (desired > g) {
      next = std::min(g * std::pow(10.0f, kRiseDbPerSecond * dt / 20.0f), desired);
    } else if (g > desired) {
      next = std::max(g / std::pow(10.0f, kFallDbPerSecond * dt / 20.0f), desired);
    }
  }
  // With peak 0.5 and gain 4 the product 2.0 exceeds the ceiling, so the gain becomes 1.9.
  if (peak * next > kLimiterCeiling) next = std::max(kLimiterCeiling / peak, kMinGain);
  gain_ = next;
  if (next > max_gain_) max_gain_ = next;
  report_->store(gain_, max_gain_);
  if (!(g == 1.0f && next == 1.0f)) {
    const float step = (next - g) / static_cast<float>(block.size());
    float running = g;
    for (float& sample : block) {
      running += step;
      sample *= running;
    }
  }
  return signal;
}

}  // namespace velka::recording
