// The sample-rate check at the end of a take: a header rate that disagrees with the rate measured
// from samples and active time is replaced by the nearest standard rate.
#pragma once

#include <cstdint>
#include <optional>

namespace velka::recording {

// The nearest of 8000, 11025, 16000, 22050, 24000, 44100, 48000; a tie keeps the lower rate.
std::uint32_t snap_to_standard_rate(double measured);

// The rate to write into the header instead of `header`, when the take is longer than 1 s, has
// samples, and its measured rate snaps elsewhere while straying more than 5 % from `header`.
std::optional<std::uint32_t> corrected_rate(std::uint32_t header, std::uint64_t samples,
                                            double active_secs);

}  // namespace velka::recording
