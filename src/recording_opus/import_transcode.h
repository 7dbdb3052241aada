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

#include "framework/plugins/spawn.h"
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

// Where ffmpeg reads the source: the descriptor 3 it inherits, already open on the chosen file.
inline constexpr std::string_view kImportInput = "file:/proc/self/fd/3";

// ffmpeg's arguments: the input from kImportInput through the file protocol alone and only with a
// demuxer of a plain audio or video container (no playlist, concatenation or image-sequence
// demuxer, which would open further files), audio only, mono 48 kHz Opus at 32 kbit/s in Ogg.
std::vector<std::string> ffmpeg_import_arguments(const std::filesystem::path& output);

// The first 6 lines of ffmpeg's error output, ill-formed UTF-8 replaced, with `source` in place of
// kImportInput.
std::string first_error_lines(std::string_view standard_error, std::string_view source);

// The ffmpeg program to run and how long it may take.
struct ImportTool {
  std::filesystem::path program;
  framework::plugins::ChildLimits limits = framework::plugins::kMediaToolLimits;
};

// The command's body with the ffmpeg sidecar. `source` must be a regular file the guard lets the
// application read; ffmpeg gets it as an open descriptor. The output goes to `temp_dir` (the
// private temporary folder), created exclusively, and is answered only when it decodes to audio;
// otherwise it is removed.
std::expected<ImportTranscodeResult, std::string> transcode_import_to_opus(
    const recording::PathGuard& guard,
    const std::expected<std::filesystem::path, std::string>& temp_dir, const std::string& source);

// The same with `ffmpeg`.
std::expected<ImportTranscodeResult, std::string> transcode_import_with(
    const ImportTool& ffmpeg, const recording::PathGuard& guard,
    const std::expected<std::filesystem::path, std::string>& temp_dir, const std::string& source);

}  // namespace velka::recording_opus
