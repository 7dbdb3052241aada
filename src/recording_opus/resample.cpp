#include "recording_opus/resample.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velka::recording_opus {

namespace {

// A float to an unsigned count, saturating (negative and NaN give 0).
std::size_t saturating_count(double value) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<std::size_t>::max())) {
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(value);
}

}  // namespace

std::vector<std::int16_t> resample_to_48k(std::span<const std::int16_t> samples,
                                          std::uint32_t rate) {
  const double ratio = static_cast<double>(rate) / kOpusRate;
  const std::size_t count =
      saturating_count(std::ceil(static_cast<double>(samples.size()) / ratio));
  std::vector<std::int16_t> out;
  if (samples.empty()) return out;
  out.reserve(count);
  const std::int16_t last = samples.back();
  for (std::size_t i = 0; i < count; ++i) {
    const double position = static_cast<double>(i) * ratio;
    const std::size_t index = saturating_count(std::floor(position));
    if (index + 1 < samples.size()) {
      const double from = samples[index];
      const double to = samples[index + 1];
      const double value = from + (to - from) * (position - static_cast<double>(index));
      out.push_back(static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0)));
    } else {
      out.push_back(last);
    }
  }
  return out;
}

}  // namespace velka::recording_opus
