// Converting an imported audio or video file to mono 48 kHz Ogg Opus with the ffmpeg sidecar.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "recording/path_guard.h"

namespace velka::recording_opus {

inline constexpr std::size_t kImportStemChars = 48;

// The command's answer: the new Ogg Opus file.
struct ImportTranscodeResult {
  std::string file_path;
  std::uint64_t file_size = 0;
  std::string mime;
  std::string extension;
};

std::string to_json(const ImportTranscodeResult& result);

// Whether the code point is alphabetic or numeric in Unicode.
bool is_unicode_alphanumeric(char32_t code_point);

// The first `max_chars` characters of `text` that are Unicode alphanumerics, "-" or "_".
std::string sanitize_import_stem(std::string_view text, std::size_t max_chars);

// "velka_import_{safe stem}_{nanoseconds since the epoch}.ogg" in `dir`; the stem is taken from the
// source's file name, "import" when it has none or it is not UTF-8.
std::filesystem::path import_output_path(const std::filesystem::path& dir,
                                         const std::string& source,
                                         std::chrono::system_clock::time_point now);

// ffmpeg's arguments: only the file protocol, audio only, mono 48 kHz Opus at 32 kbit/s in Ogg.
std::vector<std::string> ffmpeg_import_arguments(const std::filesystem::path& source,
                                                 const std::filesystem::path& output);

// The first 6 lines of ffmpeg's error output, ill-formed UTF-8 replaced.
std::string first_error_lines(std::string_view standard_error);

// The command's body. `source` must be a regular file the guard lets the application read; the
// output goes to `temp_dir` (the private temporary folder), created exclusively.
std::expected<ImportTranscodeResult, std::string> transcode_import_to_opus(
    const recording::PathGuard& guard,
    const std::expected<std::filesystem::path, std::string>& temp_dir, const std::string& source);

}  // namespace velka::recording_opus
