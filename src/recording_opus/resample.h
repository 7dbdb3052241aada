// Bringing 16-bit mono samples to 48 kHz by linear interpolation.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velka::recording_opus {

inline constexpr std::uint32_t kOpusRate = 48000;

// ceil(len × 48000 ÷ rate) samples; output sample i lies at input position i × rate ÷ 48000,
// interpolated between its neighbours, the last input sample repeating past the end. `rate` > 0.
std::vector<std::int16_t> resample_to_48k(std::span<const std::int16_t> samples,
                                          std::uint32_t rate);

}  // namespace velka::recording_opus
