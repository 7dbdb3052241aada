// Turning one loopback packet into mono 32-bit float samples.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/loopback_source.h"

namespace velka::system_audio {

// One sample per frame: channel 0 of a mono format, the mean of channels 0 and 1 otherwise.
// 16- and 24-bit samples are signed integers; 32-bit ones are floats when the format says so.
std::vector<float> packet_to_mono(std::span<const std::byte> bytes, std::size_t frames,
                                  const platform::LoopbackFormat& format);
// The same samples appended to `mono`.
void append_mono(std::span<const std::byte> bytes, std::size_t frames,
                 const platform::LoopbackFormat& format, std::vector<float>& mono);

}  // namespace velka::system_audio
