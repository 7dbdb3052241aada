// Writing a take: a mono 16-bit PCM WAV file with the canonical 44-byte header. Samples reach the
// file within a fraction of a second and the header's sizes are refreshed every few seconds of
// audio, so the file on disk stays a playable WAV of what was captured even if the process dies
// (the WAV reader counts the samples after a header that trails them); the writer stops before
// the 32-bit sizes would wrap.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/fd.h"

namespace velka::recording {

inline constexpr std::size_t kWavHeaderBytes = 44;
// The most sample bytes whose RIFF size (36 + data) still fits in 32 bits, in whole samples.
inline constexpr std::uint64_t kMaxWavDataBytes = (0xFFFF'FFFFull - 36) & ~std::uint64_t{1};
// How long written samples may wait in the writer's buffer: with the capture's 100 ms fragments,
// a process killed mid-take loses at most about 200 ms of what it was given.
inline constexpr std::chrono::milliseconds kWavFlushInterval{100};

struct WavLimits {
  std::uint64_t max_data_bytes = kMaxWavDataBytes;
  // Samples between two header refreshes; 0 means two seconds of audio.
  std::uint64_t header_refresh_samples = 0;
  // The longest time a sample stays buffered, measured on the writer's monotonic clock. The writer
  // has no thread of its own: the time is checked whenever samples are written.
  std::chrono::nanoseconds flush_interval = kWavFlushInterval;
};

class WavWriter {
 public:
  // Creates `path`, which must not exist yet, and writes the header with zero sizes. A file whose
  // header cannot be written is removed again. `clock` times the buffered samples.
  static std::expected<std::unique_ptr<WavWriter>, std::string> create(
      const std::filesystem::path& path, std::uint32_t sample_rate, WavLimits limits = {},
      std::shared_ptr<const base::Clock> clock = base::real_clock());
  // The same on `file`, a new empty file.
  static std::expected<std::unique_ptr<WavWriter>, std::string> start(
      base::NewFile file, std::uint32_t sample_rate, WavLimits limits = {},
      std::shared_ptr<const base::Clock> clock = base::real_clock());
  // Finalises (errors are dropped) and closes.
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Appends samples up to the size limit and answers how many were taken. The buffer goes to the
  // file when it is full or when its oldest sample has waited `flush_interval`. After a failed
  // write nothing more is taken and every call answers that first failure.
  std::expected<std::size_t, std::string> write(std::span<const std::int16_t> samples);
  // Writes what is buffered and the header's sizes, and closes the file. Answers the first
  // failure of the take, if any.
  std::expected<void, std::string> finalize();

  bool full() const { return full_; }
  bool failed() const { return error_.has_value(); }
  std::uint64_t samples_taken() const { return taken_bytes_ / 2; }

 private:
  WavWriter(int fd, WavLimits limits, std::shared_ptr<const base::Clock> clock);
  bool flush_due(std::chrono::steady_clock::time_point now) const;
  std::expected<void, std::string> flush();
  std::expected<void, std::string> write_sizes();
  std::expected<void, std::string> fail(std::string error);

  int fd_;
  WavLimits limits_;
  std::shared_ptr<const base::Clock> clock_;
  std::vector<std::byte> buffer_;
  // When the buffer's oldest sample was taken; meaningful while the buffer holds samples.
  std::chrono::steady_clock::time_point oldest_buffered_at_;
  std::uint64_t taken_bytes_ = 0;    // accepted sample bytes, buffered or on disk
  std::uint64_t durable_bytes_ = 0;  // sample bytes on disk
  std::uint64_t bytes_since_refresh_ = 0;
  bool full_ = false;
  std::optional<std::string> error_;
};

// Rewrites the header's sample rate and byte rate (bytes 24..31) from the block align at byte 32.
// Fails with "open: {}", "seek: {}", "read block_align: {}", "write rate: {}" or
// "write byte_rate: {}".
std::expected<void, std::string> rewrite_wav_rate(const std::filesystem::path& path,
                                                  std::uint32_t sample_rate);

}  // namespace velka::recording
