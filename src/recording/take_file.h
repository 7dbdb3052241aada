// Naming and creating a take's file in the recordings directory.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "recording/wav_writer.h"

namespace velka::recording {

inline constexpr std::string_view kTakePrefix = "velka_recording_";

struct TakeFile {
  std::filesystem::path path;
  std::unique_ptr<WavWriter> writer;
};

// Creates "velka_recording_{unix_secs}.wav" in `dir`, never replacing a file: when the name is
// taken (two takes in one second), "velka_recording_{unix_secs}_{n}.wav" with n = 2, 3, ...
// The writer times its buffer on `clock`. Fails with the system's error text.
std::expected<TakeFile, std::string> create_take_file(
    const std::filesystem::path& dir, std::uint64_t unix_secs, std::uint32_t sample_rate,
    const WavLimits& limits, std::shared_ptr<const base::Clock> clock = base::real_clock());

}  // namespace velka::recording
