/*
 * Runs a table of raw loopback packets through packet_to_mono and compares the mono samples that
 * come back. A row holds the packet's bytes, frame count, format and expected samples, and one
 * parameterized body serves the whole table. The helpers bytes_of and int24 let a row be written
 * as plain numbers.
 */
#include "system_audio/loopback_mono.h"

#include <gtest/gtest.h>

#include <cstring>

namespace velka::system_audio {
namespace {

using platform::LoopbackFormat;

template <typename T>
std::vector<std::byte> bytes_of(const std::vector<T>& values) {
  std::vector<std::byte> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Packs the low three bytes of a value, least significant first; two's complement keeps the sign,
// so -8388608 becomes 00 00 80.
std::vector<std::byte> int24(const std::vector<std::int32_t>& values) {
  std::vector<std::byte> bytes;
  for (const auto v : values) {
    for (int i = 0; i < 3; ++i) bytes.push_back(std::byte((v >> (8 * i)) & 0xFF));
  }
  return bytes;
}

struct MonoCase {
  const char* name;
  LoopbackFormat format;
  std::vector<std::byte> bytes;
  std::size_t frames;
  std::vector<float> expected;
};

class PacketToMono : public ::testing::TestWithParam<MonoCase> {};

TEST_P(PacketToMono, ReadsEachLayout) {
  const auto& c = GetParam();
  const auto mono = packet_to_mono(c.bytes, c.frames, c.format);
  // A wrong length ends the test here, before the loop indexes `expected` by the size of `mono`.
  ASSERT_EQ(mono.size(), c.expected.size());
  for (std::size_t i = 0; i < mono.size(); ++i) EXPECT_FLOAT_EQ(mono[i], c.expected[i]) << i;
}

// In the six-channel row 0.5 and 0.1 average to 0.3, and the 9.0s would show if a further channel
// were mixed in. The int16 row's second frame is (16384 + 0) / 2 / 32768 = 0.25. The short packet
// has three floats for two stereo frames, so its last frame is (0.5 + 0) / 2 = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PacketToMono,
    ::testing::Values(
        MonoCase{"float_stereo_mean",
                 {48000, 2, 8, 32, true},
                 bytes_of<float>({0.2f, 0.4f, -1.0f, 1.0f}),
                 2,
                 {0.3f, 0.0f}},
        MonoCase{"float_mono",
                 {48000, 1, 4, 32, true},
                 bytes_of<float>({0.25f, -0.5f}),
                 2,
                 {0.25f, -0.5f}},
        MonoCase{"six_channels_average_the_first_two",
                 {48000, 6, 24, 32, true},
                 bytes_of<float>({0.5f, 0.1f, 9.0f, 9.0f, 9.0f, 9.0f}),
                 1,
                 {0.3f}},
        MonoCase{"int16",
                 {44100, 2, 4, 16, false},
                 bytes_of<std::int16_t>({-32768, -32768, 16384, 0}),
                 2,
                 {-1.0f, 0.25f}},
        MonoCase{"int24", {48000, 1, 3, 24, false}, int24({-8388608, 4194304}), 2, {-1.0f, 0.5f}},
        MonoCase{"int32_is_integer_without_the_float_flag",
                 {48000, 1, 4, 32, false},
                 bytes_of<std::int32_t>({1073741824}),
                 1,
                 {0.5f}},
        MonoCase{"eight_bit_reads_zero", {8000, 1, 1, 8, false}, {std::byte{200}}, 1, {0.0f}},
        MonoCase{"short_packet_reads_zero_past_its_end",
                 {48000, 2, 8, 32, true},
                 bytes_of<float>({0.5f, 0.5f, 0.5f}),
                 2,
                 {0.5f, 0.25f}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velka::system_audio
