// A deterministic speech-like test signal: a voiced buzz with moving formants and noisy
// consonants, shaped into syllables and pauses.
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace velka::bench {

inline std::vector<std::int16_t> speech_like(std::size_t count, std::uint32_t rate) {
  std::vector<std::int16_t> samples(count);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  constexpr double kPi = 3.14159265358979;
  double phase = 0;
  double lowpass = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double pitch = 120 + 30 * std::sin(2 * kPi * 0.7 * t);
    phase += pitch / rate;
    const double buzz = phase - std::floor(phase) - 0.5;
    const double formants = std::sin(2 * kPi * (500 + 200 * std::sin(2 * kPi * 3 * t)) * t) +
                            0.5 * std::sin(2 * kPi * (1500 + 400 * std::sin(2 * kPi * 2 * t)) * t);
    lowpass += 0.3 * (noise(random) - lowpass);
    // About four syllables a second, with a pause every few seconds.
    const double syllable = std::max(0.0, std::sin(2 * kPi * 2 * t));
    const double phrase = std::fmod(t, 5.0) < 4.2 ? 1.0 : 0.02;
    const double voiced = buzz * (1 + formants) * syllable;
    const double unvoiced = lowpass * (1 - syllable) * 0.3;
    samples[i] = static_cast<std::int16_t>(9000 * phrase * (voiced + unvoiced));
  }
  return samples;
}

// A canonical mono 16-bit WAV of `samples`; false when it could not be written.
inline bool write_mono_wav(const std::filesystem::path& path,
                           const std::vector<std::int16_t>& samples, std::uint32_t rate) {
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  const auto put = [&out](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i)));
  };
  out.write("RIFF", 4);
  put(36 + data_bytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);  // integer PCM
  put(1, 2);  // mono
  put(rate, 4);
  put(rate * 2, 4);
  put(2, 2);
  put(16, 2);
  out.write("data", 4);
  put(data_bytes, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
  return static_cast<bool>(out);
}

}  // namespace velka::bench
