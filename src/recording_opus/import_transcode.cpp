/*
 * Turns a user's media file into Ogg Opus by running ffmpeg as a child process. The source is
 * opened through the path guard and handed over as descriptor 3, while the output is created first
 * as an empty file under a name built from the source's stem and the time. ffmpeg then overwrites
 * that file, and the result is answered only after the exit code, the size and a decoding check
 * have passed. The helpers build the name, the argument list and the error text shown when the
 * conversion fails.
 */
#include "recording_opus/import_transcode.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/fd.h"
#include "base/json_text.h"
#include "base/log_text.h"
#include "base/utf8.h"
#include "recording_opus/ogg_check.h"
#include "recording_opus/sidecar.h"

namespace velka::recording_opus {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kConvertFailed =
    "Couldn't convert this audio file. It may be corrupt or use an unsupported codec.";
constexpr std::size_t kErrorLines = 6;
constexpr int kCreateAttempts = 8;
// The demuxers of the containers the pages offer, none of which opens a file of its own.
constexpr std::string_view kImportDemuxers =
    "aac,aiff,caf,flac,matroska,mov,mp3,mpeg,mpegts,ogg,wav";

// Both ends belong to the range.
struct CodePointRange {
  char32_t first;
  char32_t last;
};

// The ranges must be in ascending order and must not overlap, because is_unicode_alphanumeric()
// searches them by bisection.
constexpr CodePointRange kAlphanumericRanges[] = {
#include "recording_opus/alnum_ranges.inc"
};

std::string stem_of(const std::string& source) {
  const fs::path name = fs::path(source).filename();
  // A path that ends in a slash has an empty file name, and the dot names would give no useful
  // stem.
  if (name.empty() || name == "." || name == "..") return "import";
  std::string stem = name.stem().string();
  return base::is_valid_utf8(stem) ? stem : "import";
}

// A new empty output file of our own, named afresh while the name is taken.
std::expected<fs::path, std::string> create_output(const fs::path& dir, const std::string& source) {
  fs::path path;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // The clock is read anew on each attempt, so a name that was taken is followed by one with a
    // later time.
    path = import_output_path(dir, source, std::chrono::system_clock::now());
    // O_EXCL creates the file or fails, so nothing that already exists, a symbolic link included,
    // is opened; mode 0600 gives access to the owner alone.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a taken name is worth another attempt; an error such as a missing folder would come
    // back each time.
    if (errno != EEXIST) break;
  }
  return std::unexpected(
      fmt::format("failed to create {}: {}", path.string(), std::strerror(errno)));
}

// The source opened for ffmpeg, or why it cannot be handed over.
std::expected<base::Fd, std::string> open_source(const recording::PathGuard& guard,
                                                 const std::string& source) {
  auto input = guard.readable(source);
  if (!input) return std::unexpected(input.error());
  // Opens the path the guard answered, not the caller's text, so the check and the open concern
  // the same path.
  return base::open_regular_file(input->path, O_RDONLY);
}

}  // namespace

std::string to_json(const ImportTranscodeResult& result) {
  return base::JsonWriter()
      .begin_object()
      .key("filePath")
      .string(result.file_path)
      .key("fileSize")
      .u64(result.file_size)
      .key("mime")
      .string(result.mime)
      .key("extension")
      .string(result.extension)
      .end_object()
      .take();
}

bool is_unicode_alphanumeric(char32_t code_point) {
  // Finds the first range that does not end before the code point; it is the only one that can
  // hold it. If the table held just 48-57 and 65-90, 60 would land on the second range and fail
  // because 65 is above it.
  const auto* range =
      std::partition_point(std::begin(kAlphanumericRanges), std::end(kAlphanumericRanges),
                           [code_point](const CodePointRange& r) { return r.last < code_point; });
  return range != std::end(kAlphanumericRanges) && range->first <= code_point;
}

std::string sanitize_import_stem(std::string_view text, std::size_t max_chars) {
  const std::string valid = base::utf8_lossy(text);
  std::string_view rest = valid;
  std::string kept;
  std::size_t count = 0;
  // The limit counts kept characters, not bytes or characters looked at: "a b-c" with a limit of 3
  // gives "ab-". The result is empty when nothing qualifies.
  while (!rest.empty() && count < max_chars) {
    const base::Utf8Character c = base::decode_utf8(rest);
    if (c.code_point == '-' || c.code_point == '_' || is_unicode_alphanumeric(c.code_point)) {
      kept.append(rest.substr(0, c.size));
      ++count;
    }
    rest.remove_prefix(c.size);
  }
  return kept;
}

fs::path import_output_path(const fs::path& dir, const std::string& source,
                            std::chrono::system_clock::time_point now) {
  // A clock set before the epoch gives a negative count, which becomes 0 so that no minus sign
  // enters the name.
  const auto nanos = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count());
  // 48 characters of at most 4 bytes are 192 bytes, and the fixed text with up to 19 digits adds
  // 37. The resulting 229 stay below the usual limit of 255 bytes for a file name; check this when
  // raising kImportStemChars.
  return dir / fmt::format("velka_import_{}_{}.ogg",
                           sanitize_import_stem(stem_of(source), kImportStemChars), nanos);
}

// Order matters: ffmpeg applies options before "-i" to the input and those after it to the output.
// "-y" is needed because create_output() has already made the file, and the "file:" prefix keeps a
// colon in the path from being read as a protocol. "-vn" drops video streams, including cover art.
std::vector<std::string> ffmpeg_import_arguments(const fs::path& output) {
  // clang-format off
  return {
      "-hide_banner", "-nostdin",
      "-protocol_whitelist", "file",
      "-format_whitelist", std::string(kImportDemuxers),
      "-i", std::string(kImportInput),
      "-vn",
      "-ac", "1",
      "-ar", "48000",
      "-c:a", "libopus",
      "-b:a", "32k",
      "-application", "voip",
      "-f", "ogg",
      "-y", "file:" + output.string(),
  };
  // clang-format on
}

std::string first_error_lines(std::string_view standard_error, std::string_view source) {
  std::string text = base::utf8_lossy(standard_error);
  for (auto at = text.find(kImportInput); at != std::string::npos;
       at = text.find(kImportInput, at + source.size())) {
    text.replace(at, kImportInput.size(), source);
  }
  std::string_view rest = text;
  std::string lines;
  for (std::size_t n = 0; n < kErrorLines && !rest.empty(); ++n) {
    const std::size_t end = rest.find('\n');
    // Without a further newline `end` is npos and substr takes the whole remainder, so an
    // unterminated last line is kept.
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Newlines go between lines only, so "a\r\nb\n" becomes "a\nb" with none at the end.
    if (n > 0) lines.push_back('\n');
    lines.append(line);
  }
  return lines;
}

std::expected<ImportTranscodeResult, std::string> transcode_import_to_opus(
    const recording::PathGuard& guard, const std::expected<fs::path, std::string>& temp_dir,
    const std::string& source) {
  auto ffmpeg = sidecar_program("ffmpeg");
  if (!ffmpeg) {
    return std::unexpected(fmt::format("ffmpeg sidecar unavailable: {}", ffmpeg.error()));
  }
  return transcode_import_with(ImportTool{*ffmpeg}, guard, temp_dir, source);
}

std::expected<ImportTranscodeResult, std::string> transcode_import_with(
    const ImportTool& ffmpeg, const recording::PathGuard& guard,
    const std::expected<fs::path, std::string>& temp_dir, const std::string& source) {
  // The source is opened before the output is created, so a refused source leaves no file behind.
  auto input = open_source(guard, source);
  if (!input) {
    return std::unexpected(
        fmt::format("{}\n\n{}: {}", kConvertFailed, base::escape_controls(source), input.error()));
  }
  if (!temp_dir) return std::unexpected(temp_dir.error());
  auto output = create_output(*temp_dir, source);
  if (!output) return std::unexpected(output.error());
  // Whatever fails from here on, no output remains.
  auto fail = [&output](std::string error) {
    unlink(output->c_str());
    return std::unexpected(std::move(error));
  };

  framework::plugins::SpawnOptions options;
  options.limits = ffmpeg.limits;
  // `input` keeps ownership of the descriptor and must stay alive until the run has ended.
  options.descriptor_3 = input->get();
  auto run = framework::plugins::run_to_completion(ffmpeg.program, ffmpeg_import_arguments(*output),
                                                   options);
  if (!run) return fail(fmt::format("failed to run ffmpeg: {}", run.error()));
  if (run->code != 0) {
    // ffmpeg names its input by descriptor path, so the source is passed along to put the user's
    // own file name into the message.
    return fail(
        fmt::format("{}\n\n{}", kConvertFailed, first_error_lines(run->standard_error, source)));
  }
  struct stat info {};
  if (stat(output->c_str(), &info) != 0) {
    return std::unexpected(fmt::format("transcode produced no output: {}", std::strerror(errno)));
  }
  // The file has existed since create_output(), so its presence proves nothing; only a size above
  // zero shows that something was written.
  if (info.st_size == 0) return fail("Transcode produced an empty file.");
  // A zero exit code and a non-empty file may still hold no usable audio, so the output must also
  // decode before it is answered.
  if (auto decoded = decoded_opus_samples(*output); !decoded) {
    return fail(fmt::format("{}\n\n{}", kConvertFailed, decoded.error()));
  }
  // The type and extension are fixed because the arguments always request Ogg, whatever the source
  // was.
  return ImportTranscodeResult{base::path_text(*output), static_cast<std::uint64_t>(info.st_size),
                               "audio/ogg", "ogg"};
}

}  // namespace velka::recording_opus
