// Helpers for the recording tests: a private temporary folder and a plain reader of the files
// that takes produce.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velka::recording::testing {

using velka::test_support::TempDir;
inline std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads four bytes with the lowest first, so 44 AC 00 00 gives 44100. The top byte is cast before
// its shift because a byte of 0x80 or more moved up by 24 would not fit a signed int. There is no
// bounds check: `at + 3` must lie within `b`.
inline std::uint32_t u32_at(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline std::uint16_t u16_at(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A canonical 44-byte-header WAV as a take writes it.
struct WavFile {
  std::uint32_t riff_size = 0;
  std::uint16_t format = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits = 0;
  std::uint32_t data_size = 0;
  std::vector<std::int16_t> samples;  // as many as data_size declares
  std::size_t file_bytes = 0;
};

// A file that fails the check adds a test failure and comes back with only `file_bytes` set, so
// the calling test carries on with zeros.
inline WavFile read_wav(const std::filesystem::path& path) {
  const auto b = read_bytes(path);
  WavFile wav;
  wav.file_bytes = b.size();
  // The length is tested first, which keeps the tag comparisons and the fixed offsets below within
  // the buffer.
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
      std::string(b.begin() + 36, b.begin() + 40) != "data") {
    ADD_FAILURE() << path << " is not a canonical WAV file";
    return wav;
  }
  wav.riff_size = u32_at(b, 4);
  wav.format = u16_at(b, 20);
  wav.channels = u16_at(b, 22);
  wav.sample_rate = u32_at(b, 24);
  wav.byte_rate = u32_at(b, 28);
  wav.block_align = u16_at(b, 32);
  wav.bits = u16_at(b, 34);
  wav.data_size = u32_at(b, 40);
  // Takes the smaller of the declared and the present bytes, two to a sample. With a data size
  // still 0, no samples are returned even if bytes follow the header.
  const std::size_t count = std::min<std::size_t>(wav.data_size, b.size() - 44) / 2;
  for (std::size_t i = 0; i < count; ++i) {
    wav.samples.push_back(static_cast<std::int16_t>(u16_at(b, 44 + 2 * i)));
  }
  return wav;
}

}  // namespace velka::recording::testing
