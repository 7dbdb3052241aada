#include "recording_opus/m4a.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fd.h"
#include "base/log_text.h"
#include "base/utf8.h"
#include "framework/plugins/spawn.h"
#include "recording/wav.h"

namespace velka::recording_opus {

namespace fs = std::filesystem;

namespace {

std::string describe_status(const framework::plugins::ProcessOutput& output) {
  if (output.code) return fmt::format("exit status: {}", *output.code);
  return fmt::format("signal: {}", output.signal.value_or(0));
}

// The converter prints nothing until it ends and takes time in proportion to the take, so its only
// limit is a deadline that the longest take fits in.
constexpr framework::plugins::ChildLimits kConverterLimits{std::chrono::hours(1),
                                                           std::chrono::hours(1)};

// Runs the converter; the M4A file's size, or why there is none.
std::expected<std::uint64_t, std::string> convert(const fs::path& converter, const fs::path& wav,
                                                  const fs::path& m4a) {
  framework::plugins::SpawnOptions options;
  options.limits = kConverterLimits;
  auto run = framework::plugins::run_to_completion(
      converter, {"-f", "m4af", "-d", "aac", "-b", "64000", "-c", "1", wav.string(), m4a.string()},
      options);
  // The spawn error names the program: "Failed to run /usr/bin/afconvert: No such file or ...".
  if (!run) return std::unexpected("Failed to run " + run.error());
  if (run->code != 0) {
    return std::unexpected(fmt::format("afconvert exited with {}: {}", describe_status(*run),
                                       base::utf8_lossy(run->standard_error)));
  }
  struct stat info {};
  if (stat(m4a.c_str(), &info) != 0 || info.st_size == 0) {
    return std::unexpected("afconvert produced an empty file");
  }
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::expected<recording::RecordingResult, std::string> compress_to_m4a(const fs::path& path,
                                                                       const fs::path& converter) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    return std::unexpected(fmt::format("WAV file not found: {}", path.string()));
  }
  const auto wav_size = static_cast<std::uint64_t>(info.st_size);
  auto header = recording::read_wav_header(path);
  if (!header) return std::unexpected(fmt::format("Failed to read WAV: {}", header.error()));
  const std::uint32_t rate = header->sample_rate;
  const double duration =
      rate == 0 ? 0.0 : static_cast<double>(header->sample_count) / static_cast<double>(rate);

  // The M4A file is a new one, never the WAV or another existing file.
  fs::path wanted = path;
  wanted.replace_extension("m4a");
  auto reserved = base::create_new_file(wanted, 0666);
  auto converted =
      reserved ? convert(converter, path, reserved->path)
               : std::unexpected(fmt::format("create {}: {}", wanted.string(), reserved.error()));
  if (converted) {
    unlink(path.c_str());
    return recording::RecordingResult{base::path_text(reserved->path), duration, *converted, rate};
  }
  // What the converter left behind stays; the empty file reserved for it does not.
  struct stat left {};
  if (reserved && stat(reserved->path.c_str(), &left) == 0 && left.st_size == 0) {
    unlink(reserved->path.c_str());
  }
  fmt::print(stderr, "[Recording] M4A compression failed, using WAV: {}\n",
             base::escape_controls(converted.error()));
  return recording::RecordingResult{base::path_text(path), duration, wav_size, rate};
}

std::expected<recording::RecordingResult, std::string> compress_to_m4a_task(
    const recording::PathGuard& guard, const std::string& path) {
  auto wav = guard.owned(path);
  if (!wav) return std::unexpected(fmt::format("Failed to read WAV: {}", wav.error()));
  return compress_to_m4a(wav->path);
}

}  // namespace velka::recording_opus
