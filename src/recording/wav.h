// Reading WAV files: the RIFF header with its "fmt " and "data" chunks, and 16-bit PCM samples.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velka::recording {

enum class WavSampleFormat { kInt, kFloat };

struct WavHeader {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  WavSampleFormat sample_format = WavSampleFormat::kInt;
  // Samples of all channels together.
  std::uint64_t sample_count = 0;
  // True when the header declared an empty "data" chunk (a take whose writer never finalised it)
  // and the count was taken from the bytes that follow the chunk's start instead.
  bool count_from_file_length = false;
};

// "Int" or "Float".
std::string_view wav_sample_format_name(WavSampleFormat format);

// An open WAV file positioned at its first sample. Errors carry the reader's texts: an I/O error's
// text, "Ill-formed WAVE file: " with the defect, or one of the format mismatch sentences.
class WavReader {
 public:
  static std::expected<WavReader, std::string> open(const std::filesystem::path& path);

  const WavHeader& header() const { return header_; }

  // Every sample as a signed 16-bit value; the file must hold 16-bit integer samples.
  std::expected<std::vector<std::int16_t>, std::string> read_i16_samples();

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, CloseFile>;

  WavReader(File file, WavHeader header, std::uint64_t file_size)
      : file_(std::move(file)), header_(header), file_size_(file_size) {}

  File file_;
  WavHeader header_;
  std::uint64_t file_size_;
};

// The header alone; the file is closed again.
std::expected<WavHeader, std::string> read_wav_header(const std::filesystem::path& path);

}  // namespace velka::recording
