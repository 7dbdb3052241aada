/*
 * Decodes interleaved little-endian samples and reduces them to one float per frame.
 * packet_to_mono wraps append_mono, which derives strides and bounds from the format and decodes
 * through read_sample. Short packets are padded with silence, so the output grows by exactly
 * `frames` samples.
 */
#include "system_audio/loopback_mono.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velka::system_audio {

namespace {

float read_sample(const std::byte* at, std::size_t bytes, bool is_float) {
  const auto byte = [&](std::size_t i) { return std::to_integer<std::uint32_t>(at[i]); };
  switch (bytes) {
    case 2:
      return static_cast<float>(static_cast<std::int16_t>(byte(0) | byte(1) << 8)) / 32768.0f;
    case 3: {
      const std::uint32_t raw = byte(0) | byte(1) << 8 | byte(2) << 16;
      // Shifting up and back down copies the sign bit: bytes FF FF FF become 0xFFFFFF00, then -1.
      const std::int32_t value = static_cast<std::int32_t>(raw << 8) >> 8;
      return static_cast<float>(value) / 8388608.0f;
    }
    case 4: {
      const std::uint32_t raw = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
      if (is_float) {
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return value;
      }
      return static_cast<float>(static_cast<std::int32_t>(raw)) / 2147483648.0f;
    }
    default:
      return 0.0f;
  }
}

}  // namespace

std::vector<float> packet_to_mono(std::span<const std::byte> bytes, std::size_t frames,
                                  const platform::LoopbackFormat& format) {
  std::vector<float> mono;
  append_mono(bytes, frames, format, mono);
  return mono;
}

void append_mono(std::span<const std::byte> bytes, std::size_t frames,
                 const platform::LoopbackFormat& format, std::vector<float>& mono) {
  const std::size_t block = std::max<std::size_t>(format.block_align, 1);
  const std::size_t channels = std::max<std::size_t>(format.channels, 1);
  // An 8-bit format gives a width of 1, which read_sample answers with 0.0.
  const std::size_t sample_bytes = std::max<std::size_t>(format.bits_per_sample / 8, 1);
  const std::size_t usable = std::min(bytes.size(), frames * block);
  mono.reserve(mono.size() + frames);
  const auto channel = [&](std::size_t frame_start, std::size_t c) {
    const std::size_t start = frame_start + c * sample_bytes;
    const std::size_t frame_end = std::min(frame_start + block, usable);
    // A sample running past its frame or the data reads as silence, so a stereo frame whose
    // channel 1 is cut off yields half of channel 0.
    if (start + sample_bytes > frame_end) return 0.0f;
    return read_sample(bytes.data() + start, sample_bytes, format.is_float);
  };
  for (std::size_t i = 0; i < frames; ++i) {
    const std::size_t frame_start = i * block;
    mono.push_back(channels >= 2 ? (channel(frame_start, 0) + channel(frame_start, 1)) / 2.0f
                                 : channel(frame_start, 0));
  }
}

}  // namespace velka::system_audio
