/*
 * Compares a take's measured sample rate with its header and proposes a standard rate only when
 * the two clearly disagree.
 */
#include "recording/take_rate.h"

#include <array>
#include <cmath>

namespace velka::recording {

namespace {

constexpr std::array<std::uint32_t, 7> kStandardRates = {8000,  11025, 16000, 22050,
                                                         24000, 44100, 48000};

}  // namespace

std::uint32_t snap_to_standard_rate(double measured) {
  std::uint32_t best = kStandardRates.front();
  double best_distance = std::fabs(measured - best);
  for (const std::uint32_t rate : kStandardRates) {
    const double distance = std::fabs(measured - rate);
    if (distance < best_distance) {
      best = rate;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::uint32_t> corrected_rate(std::uint32_t header, std::uint64_t samples,
                                            double active_secs) {
  // The negated comparison also turns away a NaN duration.
  if (header == 0 || samples == 0 || !(active_secs > 1.0)) return std::nullopt;
  const double measured = static_cast<double>(samples) / active_secs;
  const std::uint32_t snapped = snap_to_standard_rate(measured);
  const double ratio = measured / header;
  // With a 48000 header, 441000 samples in 10 s measure 44100, a ratio of about 0.92, so 44100 is
  // returned; a measured 47000 snaps back to 48000 and changes nothing.
  if (snapped != header && (ratio < 0.95 || ratio > 1.05)) return snapped;
  return std::nullopt;
}

}  // namespace velka::recording
