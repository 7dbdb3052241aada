// The automatic gain stage that makes faint microphones usable: it raises the gain slowly, up to
// eight times, towards a level of 0.3, lowers it faster when the signal grows, never attenuates
// below unity, holds through silence and pulls back at once when a block would clip.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

namespace velka::recording {

// A path's gains as its guard last published them; a word of all zero bits reads as 1.0.
class LevelReport {
 public:
  void store(float gain, float max_gain);
  void reset() { store(1.0f, 1.0f); }
  float gain() const { return read(gain_bits_); }
  float max_gain() const { return read(max_gain_bits_); }

 private:
  static float read(const std::atomic<std::uint32_t>& bits);
  std::atomic<std::uint32_t> gain_bits_{0};
  std::atomic<std::uint32_t> max_gain_bits_{0};
};

class LevelGuard {
 public:
  static constexpr float kSignalGate = 0.0056154057f;  // about -45 dBFS
  static constexpr float kTargetLevel = 0.3f;
  static constexpr float kEnvelopeFloor = 0.000001f;
  static constexpr float kMinGain = 1.0f;
  static constexpr float kMaxGain = 8.0f;
  static constexpr float kRiseDbPerSecond = 6.0f;
  static constexpr float kFallDbPerSecond = 30.0f;
  static constexpr float kLimiterCeiling = 0.95f;

  LevelGuard(std::shared_ptr<LevelReport> report, float sample_rate);

  // Levels `block` in place; answers whether its peak is above the signal gate.
  bool process(std::span<float> block);

  float gain() const { return gain_; }
  float envelope() const { return envelope_; }
  float max_gain() const { return max_gain_; }

 private:
  std::shared_ptr<LevelReport> report_;
  float sample_rate_;
  float gain_ = 1.0f;
  float envelope_ = kEnvelopeFloor;
  float max_gain_ = 1.0f;
};

}  // namespace velka::recording
