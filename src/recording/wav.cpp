/*
 * Parses RIFF/WAVE headers and reads 16-bit integer samples. WavReader::open walks the chunks up
 * to the data, checks the format and settles how many samples the file can give, weighing the
 * declared size against the bytes on disk. The walk leaves the file position at the first sample;
 * read_i16 carries on from there and counts what it has handed out. Failures travel up as text
 * through std::expected.
 */
#include "recording/wav.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "base/fd.h"

namespace velka::recording {

namespace {

constexpr std::string_view kUnsupported = "The wave format of the file is not supported.";
constexpr std::string_view kMoreBits = "The sample has more bits than the destination type.";
constexpr std::string_view kFormatDiffers =
    "The sample format differs from the destination format.";
constexpr std::string_view kEndOfFile = "unexpected end of file";

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::size_t kFmtSize = 16;
// 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk header.
constexpr std::uint64_t kCanonicalDataOffset = 44;
constexpr std::size_t kFmtExtensibleSize = 40;
// Bytes 2..15 of every KSDATAFORMAT_SUBTYPE GUID; bytes 0..1 carry the format tag.
constexpr std::array<std::uint8_t, 14> kSubformatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::unexpected<std::string> ill_formed(std::string_view defect) {
  return std::unexpected("Ill-formed WAVE file: " + std::string(defect));
}

std::unexpected<std::string> os_error(int error) {
  return std::unexpected<std::string>(std::strerror(error));
}

std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t u32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // The least significant byte comes first: 80 BB 00 00 gives 48000. Each byte is widened before
  // its shift, since a high byte of 0x80 or more would otherwise be shifted into the sign bit of
  // an int.
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

bool tag_is(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  return std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Reads exactly `out.size()` bytes; false at the end of the file.
std::expected<bool, std::string> read_exact(std::FILE* file, std::span<std::uint8_t> out) {
  // A partial read also ends in false, so callers treat a cut-off header like a missing one.
  if (std::fread(out.data(), 1, out.size(), file) == out.size()) return true;
  if (std::ferror(file)) return os_error(errno);
  return false;
}

std::expected<void, std::string> skip(std::FILE* file, std::uint64_t bytes) {
  // Seeking past the end succeeds, so a chunk that claims more bytes than the file has is noticed
  // only by the next read.
  if (fseeko(file, static_cast<off_t>(bytes), SEEK_CUR) != 0) return os_error(errno);
  return {};
}

struct Format {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  WavSampleFormat sample_format = WavSampleFormat::kInt;
  // Bytes in one frame, that is, one sample for each channel.
  std::uint16_t block_align = 0;
};

std::expected<WavSampleFormat, std::string> sample_format_of(std::span<const std::uint8_t> fmt,
                                                             std::uint32_t size) {
  std::uint16_t tag = u16_at(fmt, 0);
  if (tag == kFormatExtensible) {
    // The buffer passed in has 40 bytes whatever the chunk's size, with zeros after a shorter
    // chunk, so only `size` tells whether the extension was really read.
    if (size < kFmtExtensibleSize) return ill_formed("invalid extensible fmt chunk size");
    if (!std::equal(kSubformatTail.begin(), kSubformatTail.end(), fmt.begin() + 26)) {
      return std::unexpected(std::string(kUnsupported));
    }
    // In the extensible form the real format tag is the first two bytes of the GUID at offset 24,
    // whose tail was compared above.
    tag = u16_at(fmt, 24);
  }
  if (tag == kFormatPcm) return WavSampleFormat::kInt;
  if (tag == kFormatFloat) return WavSampleFormat::kFloat;
  return std::unexpected(std::string(kUnsupported));
}

std::expected<Format, std::string> read_fmt_chunk(std::FILE* file, std::uint32_t size) {
  if (size < kFmtSize) return ill_formed("invalid fmt chunk size");
  std::array<std::uint8_t, kFmtExtensibleSize> bytes{};
  const std::size_t kept = std::min<std::size_t>(size, bytes.size());
  auto read = read_exact(file, std::span(bytes).first(kept));
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::unexpected(std::string(kEndOfFile));
  // Skips what did not fit the buffer plus the pad byte that follows a chunk of odd size: for size
  // 41, 40 bytes are kept and 1 + 1 skipped; for size 18, nothing is skipped.
  if (auto skipped = skip(file, size - kept + (size & 1)); !skipped) {
    return std::unexpected(skipped.error());
  }

  Format format;
  auto sample_format = sample_format_of(bytes, size);
  if (!sample_format) return std::unexpected(sample_format.error());
  format.sample_format = *sample_format;
  format.channels = u16_at(bytes, 2);
  format.sample_rate = u32_at(bytes, 4);
  format.block_align = u16_at(bytes, 12);
  format.bits_per_sample = u16_at(bytes, 14);
  if (format.channels == 0) return ill_formed("no channels");
  const std::uint16_t bits = format.bits_per_sample;
  const bool supported = format.sample_format == WavSampleFormat::kInt
                             ? bits == 8 || bits == 16 || bits == 24 || bits == 32
                             : bits == 32;
  if (!supported) return std::unexpected(std::string(kUnsupported));
  // Stereo at 16 bits needs 2 × 2 = 4. With at least one channel and 8 bits ensured above, this
  // check also rules out a zero block align, by which open() divides.
  if (format.block_align != format.channels * (bits / 8)) return ill_formed("invalid block align");
  return format;
}

struct Chunks {
  Format format;
  std::uint32_t riff_size = 0;
  std::uint32_t data_size = 0;
};

// Walks the chunks up to "data"; answers the format and the declared sizes.
std::expected<Chunks, std::string> read_chunks(std::FILE* file) {
  std::array<std::uint8_t, 12> riff{};
  auto read = read_exact(file, riff);
  if (!read) return std::unexpected(read.error());
  if (!*read || !tag_is(riff, 0, "RIFF")) return ill_formed("no RIFF tag found");
  if (!tag_is(riff, 8, "WAVE")) return ill_formed("no WAVE tag found");

  std::optional<Format> format;
  while (true) {
    std::array<std::uint8_t, 8> chunk{};
    read = read_exact(file, chunk);
    if (!read) return std::unexpected(read.error());
    if (!*read) return ill_formed("no data chunk found");
    // The declared size covers neither these 8 header bytes nor the pad byte, which is why the
    // skip below adds it for odd sizes.
    const std::uint32_t size = u32_at(chunk, 4);
    if (tag_is(chunk, 0, "data")) {
      if (!format) return ill_formed("data chunk before fmt chunk");
      // Returns without reading on, so the file position is the first data byte; open() takes its
      // data offset from it.
      return Chunks{*format, u32_at(riff, 4), size};
    }
    if (tag_is(chunk, 0, "fmt ")) {
      auto parsed = read_fmt_chunk(file, size);
      if (!parsed) return std::unexpected(parsed.error());
      format = *parsed;
    } else if (auto skipped = skip(file, std::uint64_t{size} + (size & 1)); !skipped) {
      return std::unexpected(skipped.error());
    }
  }
}

// Whether the data chunk, as declared, is the last thing in the file: an empty one, or the
// canonical header's whose end is the RIFF chunk's end. Bytes after it are then samples that
// were written after the header's sizes.
bool data_runs_to_the_end(const Chunks& chunks, std::uint64_t data_offset) {
  if (chunks.data_size == 0) return true;
  // For 32000 data bytes the RIFF size is 32036, and 32036 + 8 equals 44 + 32000. The sum is done
  // in 64 bits so that a RIFF size near the 32-bit limit cannot wrap. With another chunk after the
  // data, the two ends differ.
  return data_offset == kCanonicalDataOffset &&
         std::uint64_t{chunks.riff_size} + 8 == data_offset + chunks.data_size;
}

std::expected<std::uint64_t, std::string> file_size_of(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return os_error(errno);
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::string_view wav_sample_format_name(WavSampleFormat format) {
  return format == WavSampleFormat::kInt ? "Int" : "Float";
}

std::expected<WavReader, std::string> WavReader::open(const std::filesystem::path& path) {
  auto fd = base::open_regular_file(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  File file(fdopen(fd->get(), "rb"));
  if (!file) return os_error(errno);
  // Until fdopen succeeds, `fd` still owns the descriptor and closes it on failure; afterwards the
  // stream owns it, and releasing it here prevents a second close.
  fd->release();
  auto chunks = read_chunks(file.get());
  if (!chunks) return std::unexpected(chunks.error());
  const Format& format = chunks->format;
  auto file_size = file_size_of(file.get());
  if (!file_size) return std::unexpected(file_size.error());

  WavHeader header;
  header.channels = format.channels;
  header.sample_rate = format.sample_rate;
  header.bits_per_sample = format.bits_per_sample;
  header.sample_format = format.sample_format;
  // Whole frames only, and never more than the file holds.
  const auto data_offset = static_cast<std::uint64_t>(ftello(file.get()));
  // The comparison keeps the unsigned subtraction from wrapping. The division drops an unfinished
  // last frame: 10 bytes of 4-byte frames count as 2.
  const std::uint64_t on_disk =
      (*file_size > data_offset ? *file_size - data_offset : 0) / format.block_align;
  const std::uint64_t declared = chunks->data_size / format.block_align;
  // Mono 16-bit data declared as 0 with 3200 bytes following gives 1600 samples from the length.
  // If 100 stereo frames are declared but only 60 are present, the smaller number wins and gives
  // 120 samples. Surplus bytes that may belong to a later chunk are not counted.
  const bool from_length = declared < on_disk && data_runs_to_the_end(*chunks, data_offset);
  header.sample_count = (from_length ? on_disk : std::min(declared, on_disk)) * format.channels;
  header.count_from_file_length = from_length;
  return WavReader(std::move(file), header);
}

std::expected<std::size_t, std::string> WavReader::read_i16(std::span<std::int16_t> out) {
  if (header_.sample_format != WavSampleFormat::kInt) {
    return std::unexpected(std::string(kFormatDiffers));
  }
  // The two texts tell the cases apart: 24 and 32 bits are too wide for the destination, 8 bits is
  // a different format.
  if (header_.bits_per_sample > 16) return std::unexpected(std::string(kMoreBits));
  if (header_.bits_per_sample < 16) return std::unexpected(std::string(kFormatDiffers));

  // samples_read_ never passes sample_count, so the subtraction cannot wrap. Once all samples are
  // read, the count is 0 and the call succeeds with 0, which is how a caller sees the end.
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(out.size(), header_.sample_count - samples_read_));
  if (std::fread(out.data(), sizeof(std::int16_t), count, file_.get()) != count) {
    // The file shrank since it was opened.
    if (std::ferror(file_.get())) return os_error(errno);
    return std::unexpected(std::string(kEndOfFile));
  }
  // WAV samples are little-endian and were read straight into memory, so only a big-endian machine
  // has to swap them.
  if constexpr (std::endian::native == std::endian::big) {
    for (auto& sample : out.first(count)) sample = std::byteswap(sample);
  }
  samples_read_ += count;
  return count;
}

std::expected<WavHeader, std::string> read_wav_header(const std::filesystem::path& path) {
  auto reader = WavReader::open(path);
  if (!reader) return std::unexpected(reader.error());
  return reader->header();
}

}  // namespace velka::recording
