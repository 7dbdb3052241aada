// Temporary folders and WAV bytes for the recording-file tests.
#pragma once

#include <sys/stat.h>
#include <sys/time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace velka::test {

using velka::test_support::TempDir;
// The defaults describe mono 16-bit PCM at 48 kHz, so a test names only the fields it varies.
// Nothing checks that the values fit together: wav_bytes writes them as given, which is how tests
// get headers with no channels or an unsupported tag.
struct WavFormat {
  std::uint16_t format_tag = 1;  // 1 integer PCM, 3 float
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 48000;
  std::uint16_t bits_per_sample = 16;
  // The data size the header declares; the real size when absent.
  std::optional<std::uint32_t> declared_data_bytes = std::nullopt;
};

// Takes the low byte first whatever the host's byte order: 16000 (0x3E80) in 2 bytes becomes 80
// 3E. Bits above `bytes` are dropped, and `bytes` must not exceed 8, since a shift by 64 is
// undefined.
inline void put_le(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A canonical 44-byte header followed by `data`.
inline std::vector<std::uint8_t> wav_bytes(const WavFormat& format,
                                           std::span<const std::uint8_t> data) {
  const auto declared =
      format.declared_data_bytes.value_or(static_cast<std::uint32_t>(data.size()));
  // Stereo 16-bit gives 2 * (16 / 8) = 4 bytes a frame; the byte rate below is built on it.
  const std::uint16_t block_align = format.channels * (format.bits_per_sample / 8);
  std::vector<std::uint8_t> out;
  for (char c : std::string_view("RIFF")) out.push_back(static_cast<std::uint8_t>(c));
  // The RIFF size counts all that follows its own field, so 36 header bytes plus the data. A
  // declared 0xFFFFFFFF wraps in 32 bits to 35.
  put_le(out, format.declared_data_bytes ? 36 + declared : 36 + data.size(), 4);
  for (char c : std::string_view("WAVEfmt ")) out.push_back(static_cast<std::uint8_t>(c));
  put_le(out, 16, 4);
  put_le(out, format.format_tag, 2);
  put_le(out, format.channels, 2);
  put_le(out, format.sample_rate, 4);
  put_le(out, std::uint64_t{format.sample_rate} * block_align, 4);
  put_le(out, block_align, 2);
  put_le(out, format.bits_per_sample, 2);
  for (char c : std::string_view("data")) out.push_back(static_cast<std::uint8_t>(c));
  put_le(out, declared, 4);
  // The data goes in whole even when the header declares another size, and an odd length gets no
  // pad byte.
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

inline std::vector<std::uint8_t> pcm16_bytes(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> out;
  // Negative samples keep their two's complement bits: -32768 is stored as 00 80.
  for (const std::int16_t s : samples) put_le(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

// A mono 16-bit WAV of `count` samples of a 440 Hz tone.
inline std::vector<std::uint8_t> tone_wav(std::size_t count, std::uint32_t rate = 48000) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // The peak of 8000 stays well inside the 16-bit range, so the cast cannot overflow.
    samples[i] = static_cast<std::int16_t>(
        8000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / rate));
  }
  return wav_bytes({.sample_rate = rate}, pcm16_bytes(samples));
}

inline void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Stream buffer iterators copy raw bytes without skipping whitespace. A file that cannot be opened
// gives an empty vector.
inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets the file's modification time to `age` before now (negative: in the future).
inline void set_age(const std::filesystem::path& path, std::chrono::milliseconds age) {
  const auto when = std::chrono::system_clock::now() - age;
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  // timeval wants whole seconds and the remaining microseconds apart: 1'700'000'000'250'000 splits
  // into 1'700'000'000 and 250'000.
  const timeval time{micros / 1'000'000, micros % 1'000'000};
  const timeval times[2] = {time, time};
  utimes(path.c_str(), times);
}

using velka::test_support::ScopedEnv;
}  // namespace velka::test
