// Bringing 16-bit mono samples to 48 kHz by linear interpolation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velka::recording_opus {

inline constexpr std::uint32_t kOpusRate = 48000;

// The resampling of resample_to_48k over an input of known length that arrives in blocks, so that
// neither the input nor the output is ever held whole.
class Resampler48k {
 public:
  // `rate` > 0.
  Resampler48k(std::uint32_t rate, std::uint64_t input_length);

  // ceil(input length × 48000 ÷ rate), saturating.
  std::uint64_t output_length() const { return output_length_; }
  // Takes the next input samples and appends to `out` every output sample they complete; the
  // samples after the last input block are appended by the call that completes the input.
  void push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out);

 private:
  double ratio_;
  std::uint64_t input_length_;
  std::uint64_t output_length_;
  std::uint64_t next_output_ = 0;
  std::uint64_t window_start_ = 0;    // input index of window_[0]
  std::vector<std::int16_t> window_;  // the input from window_start_ on that is still needed
};

// ceil(len × 48000 ÷ rate) samples; output sample i lies at input position i × rate ÷ 48000,
// interpolated between its neighbours, the last input sample repeating past the end. `rate` > 0.
std::vector<std::int16_t> resample_to_48k(std::span<const std::int16_t> samples,
                                          std::uint32_t rate);

}  // namespace velka::recording_opus
