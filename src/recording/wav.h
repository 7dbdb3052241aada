// Reading WAV files: the RIFF header with its "fmt " and "data" chunks, and 16-bit PCM samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace velka::recording {

enum class WavSampleFormat { kInt, kFloat };

struct WavHeader {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  WavSampleFormat sample_format = WavSampleFormat::kInt;
  // Samples of all channels together, in whole frames: what the reader reads. Never more than the
  // file holds after the "data" chunk's start, whatever the header declares.
  std::uint64_t sample_count = 0;
  // True when the count was taken from the file's length because the header declares less: a
  // take whose header was last written before its process ended, with the data chunk the last in
  // the file (an empty data chunk, or the canonical 44-byte header whose RIFF size ends with the
  // data chunk).
  bool count_from_file_length = false;
};

// "Int" or "Float".
std::string_view wav_sample_format_name(WavSampleFormat format);

// An open WAV file positioned at its first sample. Errors carry the reader's texts: an I/O error's
// text, "not a regular file", "Ill-formed WAVE file: " with the defect, or one of the format
// mismatch sentences.
class WavReader {
 public:
  // Only a regular file is opened; the open does not wait on a FIFO.
  static std::expected<WavReader, std::string> open(const std::filesystem::path& path);

  const WavHeader& header() const { return header_; }

  // The next samples as signed 16-bit values, up to `out.size()`; answers how many, 0 once all
  // `sample_count` samples were read. The file must hold 16-bit integer samples.
  std::expected<std::size_t, std::string> read_i16(std::span<std::int16_t> out);

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, CloseFile>;

  WavReader(File file, WavHeader header) : file_(std::move(file)), header_(header) {}

  File file_;
  WavHeader header_;
  std::uint64_t samples_read_ = 0;
};

// The header alone; the file is closed again.
std::expected<WavHeader, std::string> read_wav_header(const std::filesystem::path& path);

}  // namespace velka::recording
