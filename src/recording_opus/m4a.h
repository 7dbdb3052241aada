// Compressing a take to AAC in M4A with the converter at a fixed path, answering the unchanged WAV
// when the conversion cannot be made (always on this platform, which has no such converter).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "recording/path_guard.h"
#include "recording/payloads.h"

namespace velka::recording_opus {

inline constexpr std::string_view kM4aConverter = "/usr/bin/afconvert";

// Fails only with "WAV file not found: {}" or "Failed to read WAV: {}"; a failed conversion is
// logged and answered with the WAV's own description.
std::expected<recording::RecordingResult, std::string> compress_to_m4a(
    const std::filesystem::path& path, const std::filesystem::path& converter = kM4aConverter);

// The command's body: `path` must lie inside the application's own folders.
std::expected<recording::RecordingResult, std::string> compress_to_m4a_task(
    const recording::PathGuard& guard, const std::string& path);

}  // namespace velka::recording_opus
