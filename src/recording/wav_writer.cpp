/*
 * Streams 16-bit mono samples into a file behind a 44-byte header whose two size fields trail the
 * data. create() opens the file and start() writes the header, then write() collects little-endian
 * bytes in a buffer that flush() appends to the file. write_sizes() patches the header from
 * durable_bytes_, which flush() advances, so a flush has to come first for the sizes to cover the
 * latest samples. The first failure stays in error_ and ends the take, and finalize() closes the
 * descriptor. rewrite_wav_rate() is separate and patches the rate fields of an existing file.
 */
#include "recording/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace velka::recording {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;

std::string error_text(int error) { return std::strerror(error); }

// Shifts make the bytes little-endian, as RIFF requires, whatever the host's byte order: 0x1234
// becomes 34 12.
void put_u16(std::byte* out, std::uint16_t value) {
  out[0] = std::byte(value & 0xFF);
  out[1] = std::byte(value >> 8);
}

void put_u32(std::byte* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = std::byte((value >> (8 * i)) & 0xFF);
}

std::array<std::byte, kWavHeaderBytes> header(std::uint32_t sample_rate) {
  std::array<std::byte, kWavHeaderBytes> h{};
  std::memcpy(h.data(), "RIFF", 4);
  // The RIFF size leaves out its own 8-byte tag and size, so with no samples it is 44 - 8 = 36.
  put_u32(&h[4], 36);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  put_u32(&h[16], 16);
  put_u16(&h[20], 1);
  put_u16(&h[22], 1);
  put_u32(&h[24], sample_rate);
  // One mono 16-bit frame takes 2 bytes, so 48000 Hz gives 96000 bytes per second; the block align
  // of 2 below states the same frame size.
  put_u32(&h[28], sample_rate * 2);
  put_u16(&h[32], 2);
  put_u16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  put_u32(&h[40], 0);
  return h;
}

}  // namespace

std::expected<std::unique_ptr<WavWriter>, std::string> WavWriter::create(
    const std::filesystem::path& path, std::uint32_t sample_rate, WavLimits limits,
    std::shared_ptr<const base::Clock> clock) {
  // O_EXCL makes the open fail when the name exists, so an earlier take is never overwritten.
  base::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return std::unexpected(error_text(errno));
  return start(base::NewFile{path, std::move(fd)}, sample_rate, limits, std::move(clock));
}

std::expected<std::unique_ptr<WavWriter>, std::string> WavWriter::start(
    base::NewFile file, std::uint32_t sample_rate, WavLimits limits,
    std::shared_ptr<const base::Clock> clock) {
  if (limits.header_refresh_samples == 0) {
    // At 48000 Hz this is 96000 samples. The floor of 1 keeps the interval above zero even for a
    // rate of 0.
    limits.header_refresh_samples = std::uint64_t{2} * std::max<std::uint32_t>(sample_rate, 1);
  }
  const auto h = header(sample_rate);
  if (auto written = base::write_all(file.fd.get(), h); !written) {
    // A full disk leaves no empty take behind.
    ::unlink(file.path.c_str());
    return std::unexpected(error_text(written.error().error));
  }
  // release() hands the descriptor to the writer, which closes it in finalize(); before this point
  // the Fd in `file` still owns it.
  return std::unique_ptr<WavWriter>(new WavWriter(file.fd.release(), limits, std::move(clock)));
}

WavWriter::WavWriter(int fd, WavLimits limits, std::shared_ptr<const base::Clock> clock)
    : fd_(fd), limits_(limits), clock_(std::move(clock)) {
  buffer_.reserve(kBufferBytes);
}

WavWriter::~WavWriter() {
  if (fd_ >= 0) (void)finalize();
}

std::expected<std::size_t, std::string> WavWriter::write(std::span<const std::int16_t> samples) {
  if (error_) return std::unexpected(*error_);
  if (fd_ < 0) return std::unexpected("the file is already finalised");
  // taken_bytes_ never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 bytes
  // and 6 taken, room is 2 samples: of 4 offered, 2 are taken and the writer becomes full.
  const std::uint64_t room = (limits_.max_data_bytes - taken_bytes_) / 2;
  const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, samples.size()));
  const auto now = clock_->monotonic_now();
  for (std::size_t i = 0; i < count; ++i) {
    // The clock is read once per call, so a sample that starts a new buffer after a flush inside
    // this loop gets the same time as the call's first one.
    if (buffer_.empty()) oldest_buffered_at_ = now;
    const auto value = static_cast<std::uint16_t>(samples[i]);
    buffer_.push_back(std::byte(value & 0xFF));
    buffer_.push_back(std::byte(value >> 8));
    if (buffer_.size() >= kBufferBytes) {
      if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
    }
  }
  taken_bytes_ += std::uint64_t{count} * 2;
  bytes_since_refresh_ += std::uint64_t{count} * 2;
  // Full means that a sample was turned away or that one more would not fit, so full() is already
  // true after the call that used the last room.
  if (count < samples.size() || taken_bytes_ + 2 > limits_.max_data_bytes) full_ = true;
  if (full_ || bytes_since_refresh_ >= limits_.header_refresh_samples * 2) {
    // The flush comes before the sizes because write_sizes() counts only bytes that reached the
    // file.
    if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
    if (auto sized = write_sizes(); !sized) return std::unexpected(sized.error());
  } else if (flush_due(now)) {
    if (auto flushed = flush(); !flushed) return std::unexpected(flushed.error());
  }
  return count;
}

bool WavWriter::flush_due(std::chrono::steady_clock::time_point now) const {
  return !buffer_.empty() && now - oldest_buffered_at_ >= limits_.flush_interval;
}

std::expected<void, std::string> WavWriter::finalize() {
  if (fd_ < 0)
    return error_ ? std::expected<void, std::string>(std::unexpect, *error_)
                  : std::expected<void, std::string>();
  // After a failure the file may end in a partial write, so nothing more is appended behind it.
  if (!error_) (void)flush();
  // The sizes describe what reached the disk, also after a failure, so the file stays playable.
  (void)write_sizes();
  if (::close(fd_) != 0 && !error_) error_ = error_text(errno);
  // Marks the writer as finalised: write() now refuses samples, a second finalize() only repeats
  // the stored result, and the destructor does nothing.
  fd_ = -1;
  if (error_) return std::unexpected(*error_);
  return {};
}

std::expected<void, std::string> WavWriter::flush() {
  const auto written = base::write_all(fd_, buffer_);
  // A failed write may still have stored some bytes, and these count too, so the header can cover
  // them. The buffer is cleared in both cases, so no byte is written twice.
  durable_bytes_ += written ? buffer_.size() : written.error().written;
  buffer_.clear();
  if (!written) return fail(error_text(written.error().error));
  return {};
}

std::expected<void, std::string> WavWriter::write_sizes() {
  bytes_since_refresh_ = 0;
  // A write that broke off inside a sample leaves an odd count; clearing the lowest bit drops the
  // half sample, so 1001 bytes are declared as 1000. The value and the 36 added below fit in 32
  // bits as long as max_data_bytes is at most kMaxWavDataBytes.
  const auto data = static_cast<std::uint32_t>(durable_bytes_ & ~std::uint64_t{1});
  std::array<std::byte, 4> riff{};
  std::array<std::byte, 4> size{};
  put_u32(riff.data(), 36 + data);
  put_u32(size.data(), data);
  for (const auto& [bytes, at] : {std::pair(riff, 4), std::pair(size, 40)}) {
    // pwrite leaves the file offset at the end of the samples, so the next flush() goes on
    // appending there.
    if (auto done = base::pwrite_all(fd_, bytes, at); !done) {
      return fail(error_text(done.error().error));
    }
  }
  return {};
}

std::expected<void, std::string> WavWriter::fail(std::string error) {
  if (!error_) error_ = std::move(error);
  return std::unexpected(*error_);
}

std::expected<void, std::string> rewrite_wav_rate(const std::filesystem::path& path,
                                                  std::uint32_t sample_rate) {
  const base::Fd file(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!file.valid()) return std::unexpected("open: " + error_text(errno));
  const int fd = file.get();
  // The offsets are those of the canonical layout, with the "fmt " chunk directly after "WAVE"; a
  // file passed here must have it.
  if (::lseek(fd, 32, SEEK_SET) < 0) return std::unexpected("seek: " + error_text(errno));
  std::array<unsigned char, 2> align_bytes{};
  const ssize_t got = ::read(fd, align_bytes.data(), align_bytes.size());
  if (got != 2) {
    return std::unexpected(
        "read block_align: " +
        (got < 0 ? error_text(errno) : std::string("failed to fill whole buffer")));
  }
  std::uint32_t block_align = align_bytes[0] | (align_bytes[1] << 8);
  if (block_align == 0) block_align = 1;
  // The read moved the offset to 34, so it is set back. The rate then fills bytes 24 to 27 and
  // leaves the offset at 28, where the byte rate belongs.
  if (::lseek(fd, 24, SEEK_SET) < 0) return std::unexpected("seek: " + error_text(errno));
  std::array<std::byte, 4> rate{};
  put_u32(rate.data(), sample_rate);
  if (auto written = base::write_all(fd, rate); !written) {
    return std::unexpected("write rate: " + error_text(written.error().error));
  }
  std::array<std::byte, 4> byte_rate{};
  // For 44100 Hz and a block align of 4 the byte rate is 176400. The product is formed in 64 bits
  // and its low 32 bits are stored.
  put_u32(byte_rate.data(), static_cast<std::uint32_t>(std::uint64_t{sample_rate} * block_align));
  if (auto written = base::write_all(fd, byte_rate); !written) {
    return std::unexpected("write byte_rate: " + error_text(written.error().error));
  }
  return {};
}

}  // namespace velka::recording
