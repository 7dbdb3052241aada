/*
 * Brings 16-bit samples of one channel to 48 kHz by linear interpolation. push takes the input in
 * order, in blocks of any size, and keeps a window of the samples that later outputs still need.
 * The total input length must be known at construction, because it fixes the output length and
 * where the last sample starts to repeat.
 */
#include "recording_opus/resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velka::recording_opus {

namespace {

// A float to an unsigned count, saturating (negative and NaN give 0).
std::uint64_t saturating_count(double value) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::uint64_t>::max())) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(value);
}

}  // namespace

Resampler48k::Resampler48k(std::uint32_t rate, std::uint64_t input_length)
    : ratio_(static_cast<double>(rate) / kOpusRate),
      input_length_(input_length),
      output_length_(input_length == 0 ? 0
                                       : saturating_count(std::ceil(
                                             static_cast<double>(input_length) / ratio_))) {}

void Resampler48k::push(std::span<const std::int16_t> input, std::vector<std::int16_t>& out) {
  window_.insert(window_.end(), input.begin(), input.end());
  const std::uint64_t available = window_start_ + window_.size();
  const bool complete = available >= input_length_;
  for (; next_output_ < output_length_; ++next_output_) {
    // Computed from the output number rather than summed, so rounding errors do not build up. At
    // 24 kHz, output 3 lies at 1.5, halfway between samples 1 and 2.
    const double position = static_cast<double>(next_output_) * ratio_;
    const std::uint64_t index = saturating_count(std::floor(position));
    if (index + 1 < input_length_) {
      if (index + 1 >= available) break;
      const double from = window_[index - window_start_];
      const double to = window_[index + 1 - window_start_];
      const double value = from + (to - from) * (position - static_cast<double>(index));
      out.push_back(static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)));
    } else {
      // From the last sample on there is no right neighbour, so it repeats: 0, 100, 200 at 24 kHz
      // become 0, 50, 100, 150, 200, 200.
      if (!complete) break;
      out.push_back(window_.back());
    }
  }
  // Later outputs start at or after the next output's index, and never after the last sample.
  if (window_.empty()) return;
  // Above 48 kHz the next index can lie beyond the window; the upper bound then still keeps one
  // sample, which window_.back() may need.
  const std::uint64_t keep_from = std::clamp<std::uint64_t>(
      saturating_count(std::floor(static_cast<double>(next_output_) * ratio_)), window_start_,
      available - 1);
  window_.erase(window_.begin(),
                window_.begin() + static_cast<std::ptrdiff_t>(keep_from - window_start_));
  window_start_ = keep_from;
}

std::vector<std::int16_t> resample_to_48k(std::span<const std::int16_t> samples,
                                          std::uint32_t rate) {
  Resampler48k resampler(rate, samples.size());
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(resampler.output_length()));
  resampler.push(samples, out);
  return out;
}

}  // namespace velka::recording_opus
