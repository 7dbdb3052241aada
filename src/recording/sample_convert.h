#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velka::recording {

// x × 32767 clamped to the 16-bit range and truncated toward zero; NaN becomes 0.
inline std::int16_t to_i16(float x) {
  if (std::isnan(x)) return 0;
  return static_cast<std::int16_t>(std::clamp(x * 32767.0f, -32768.0f, 32767.0f));
}

}  // namespace velka::recording
