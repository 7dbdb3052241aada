#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

namespace velka::recording {

// Reads `block` by linear interpolation at frac_pos, frac_pos + step, ... (the last sample is
// held, never read across blocks), handing each value to `emit`; answers the position to carry
// into the next block.
template <typename Emit>
double resample_linear(std::span<const float> block, double step, double frac_pos, Emit&& emit) {
  const double length = static_cast<double>(block.size());
  double pos = frac_pos;
  while (pos < length) {
    const auto i = static_cast<std::size_t>(pos);
    const float s0 = block[i];
    const float s1 = i + 1 < block.size() ? block[i + 1] : s0;
    emit(s0 + (s1 - s0) * static_cast<float>(pos - static_cast<double>(i)));
    pos += step;
  }
  return std::max(pos - length, 0.0);
}

}  // namespace velka::recording
