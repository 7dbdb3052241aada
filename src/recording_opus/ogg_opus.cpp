/*
 * Turns a mono 16-bit WAV into an Ogg Opus file and deletes the WAV once the result has been read
 * back. wav_to_ogg_opus checks the input and sets up the encoder before it creates the output.
 * write_stream then sends blocks of samples, resampled when the rate is not 48 kHz, into
 * AudioPackets, which cuts them into frames, encodes them and passes the packets to OggWriter. The
 * total length has to be known before the first sample, because the last packet carries the
 * end-of-stream flag. finish_output compares the decoded sample count with what the frames add up
 * to.
 */
#include "recording_opus/ogg_opus.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/fd.h"
#include "base/utf8.h"
#include "recording/wav.h"
#include "recording_opus/ogg_check.h"
#include "recording_opus/ogg_writer.h"
#include "recording_opus/resample.h"

namespace velka::recording_opus {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVendor = "velka-desktop";
constexpr std::size_t kFramesPerPage = 16;
constexpr std::size_t kReadSamples = 64 * 1024;

struct DestroyEncoder {
  void operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
};
using Encoder = std::unique_ptr<OpusEncoder, DestroyEncoder>;

// Stores the low byte first, as the Opus headers require: 312 is 0x0138 and becomes 0x38, 0x01.
// The caller makes sure that both bytes fit.
void put_u16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_text(std::span<std::uint8_t> out, std::size_t at, std::string_view text) {
  std::memcpy(out.data() + at, text.data(), text.size());
}

std::expected<Encoder, std::string> create_encoder() {
  int error = OPUS_OK;
  Encoder encoder(opus_encoder_create(kOpusRate, 1, OPUS_APPLICATION_VOIP, &error));
  if (!encoder || error != OPUS_OK) {
    return std::unexpected(fmt::format("opus_encoder_create failed: code {}", error));
  }
  if (const int result = opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(kBitrate));
      result != OPUS_OK) {
    return std::unexpected(fmt::format("opus set_bitrate failed: code {}", result));
  }
  if (auto voice = set_voice_signal(encoder.get()); !voice) return std::unexpected(voice.error());
  return encoder;
}

// One frame encoded into the shared buffer and copied out into a packet of its own.
std::expected<std::vector<std::uint8_t>, std::string> encode_packet(
    OpusEncoder* encoder, std::span<const std::int16_t> frame, std::span<std::uint8_t> buffer) {
  auto length = encode_opus_frame(encoder, frame, buffer);
  if (!length) return std::unexpected(length.error());
  return std::vector<std::uint8_t>(buffer.begin(),
                                   buffer.begin() + static_cast<std::ptrdiff_t>(*length));
}

// Encodes a stream of `total` samples at 48 kHz as they arrive, one packet per whole frame and
// the last partial frame padded with zeros, each packet written with its page ending.
class AudioPackets {
 public:
  // Splits the total into whole frames and a remainder: 48000 samples give 16 frames and 1920 left
  // over, which finish pads to a 17th. The total must match what push receives, since the end flag
  // is placed by this count and not by the end of the input.
  AudioPackets(OpusEncoder* encoder, OggWriter& ogg, std::uint64_t total)
      : encoder_(encoder),
        ogg_(ogg),
        frames_(total / kFrameSamples),
        rest_(static_cast<std::size_t>(total % kFrameSamples)) {}

  std::expected<void, std::string> push(std::span<const std::int16_t> samples) {
    // Blocks do not line up with frames: a first block of 65536 samples gives 22 frames and leaves
    // 2176 samples waiting for the next push.
    pending_.insert(pending_.end(), samples.begin(), samples.end());
    std::size_t used = 0;
    for (; pending_.size() - used >= kFrameSamples; used += kFrameSamples) {
      // With no remainder the last whole frame ends the stream; otherwise finish writes the ending
      // packet. Frames with written_ at 15, 31 and so on close their page.
      const bool last = written_ + 1 == frames_ && rest_ == 0;
      const PacketEnd end = last ? PacketEnd::kEndOfStream
                            : written_ % kFramesPerPage == kFramesPerPage - 1
                                ? PacketEnd::kClosePage
                                : PacketEnd::kNone;
      auto written = write(std::span(pending_).subspan(used, kFrameSamples), end);
      if (!written)
        return std::unexpected(fmt::format("ogg audio packet write failed: {}", written.error()));
      ++written_;
    }
    // Used samples are dropped after the loop, not per frame, so the rest is moved only once.
    // Fewer than 2880 remain, which is what lets finish copy them into one frame.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    return {};
  }

  std::expected<void, std::string> finish() {
    // With no remainder the end flag belongs to the last whole frame in push, and nothing may
    // follow it.
    if (rest_ == 0) return {};
    std::vector<std::int16_t> tail(kFrameSamples, 0);
    std::ranges::copy(pending_, tail.begin());
    auto written = write(tail, PacketEnd::kEndOfStream);
    if (!written)
      return std::unexpected(fmt::format("ogg tail packet write failed: {}", written.error()));
    return {};
  }

  // What the packets decode to, the padding of the last frame included.
  std::uint64_t decoded_samples() const { return (frames_ + (rest_ > 0 ? 1 : 0)) * kFrameSamples; }

 private:
  // Encoder failures keep their own text; write failures come back bare.
  std::expected<void, std::string> write(std::span<const std::int16_t> frame, PacketEnd end) {
    auto packet = encode_packet(encoder_, frame, buffer_);
    if (!packet) return std::unexpected(packet.error());
    // The granule position is that of the packet's end, so it advances before the write: 2880 for
    // the first packet, 5760 for the second.
    granule_ += kFrameSamples;
    return ogg_.write_packet(*packet, granule_, end);
  }

  OpusEncoder* encoder_;
  OggWriter& ogg_;
  std::uint64_t frames_;
  std::size_t rest_;
  std::uint64_t written_ = 0;
  std::int64_t granule_ = 0;
  std::vector<std::int16_t> pending_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kMaxPacketBytes, 0);
};

// The WAV opened for reading, when it is mono 16-bit integer PCM with samples at a rate the
// resampler takes.
std::expected<recording::WavReader, std::string> open_mono_pcm(const fs::path& path) {
  auto reader = recording::WavReader::open(path);
  if (!reader) return std::unexpected(fmt::format("failed to open WAV: {}", reader.error()));
  const recording::WavHeader& header = reader->header();
  if (header.channels != 1) {
    return std::unexpected(fmt::format("expected mono WAV, got {}-channel input", header.channels));
  }
  if (header.bits_per_sample != 16 || header.sample_format != recording::WavSampleFormat::kInt) {
    return std::unexpected(fmt::format("expected 16-bit PCM, got {}-bit {}", header.bits_per_sample,
                                       recording::wav_sample_format_name(header.sample_format)));
  }
  // An empty WAV would yield no audio packet, and so none to carry the end-of-stream flag.
  if (header.sample_count == 0) return std::unexpected("WAV is empty (no audio samples)");
  if (header.sample_rate < kMinSourceRate || header.sample_rate > kMaxSourceRate) {
    return std::unexpected(fmt::format("unsupported WAV sample rate {} Hz (supported: {} to {} Hz)",
                                       header.sample_rate, kMinSourceRate, kMaxSourceRate));
  }
  return reader;
}

// The two header pages, then the audio read block by block and brought to 48 kHz. Answers the
// samples the packets decode to.
std::expected<std::uint64_t, std::string> write_stream(int fd, std::uint32_t serial,
                                                       recording::WavReader& reader,
                                                       OpusEncoder* encoder) {
  const std::uint32_t rate = reader.header().sample_rate;
  OggWriter ogg(fd, serial);
  // Each header gets a page of its own with granule position 0, so the audio starts on a fresh
  // page, as Ogg Opus requires.
  if (auto written = ogg.write_packet(opus_head_packet(rate), 0, PacketEnd::kClosePage); !written) {
    return std::unexpected(fmt::format("ogg OpusHead write failed: {}", written.error()));
  }
  if (auto written = ogg.write_packet(opus_tags_packet(), 0, PacketEnd::kClosePage); !written) {
    return std::unexpected(fmt::format("ogg OpusTags write failed: {}", written.error()));
  }
  const std::uint64_t count = reader.header().sample_count;
  std::optional<Resampler48k> resampler;
  // At 48 kHz the samples go straight to the packets. At other rates the total is the resampler's
  // output length: 24000 samples at 24 kHz become 48000.
  if (rate != kOpusRate) resampler.emplace(rate, count);
  AudioPackets packets(encoder, ogg, resampler ? resampler->output_length() : count);
  std::vector<std::int16_t> block(kReadSamples);
  std::vector<std::int16_t> resampled;
  while (true) {
    auto got = reader.read_i16(block);
    if (!got) return std::unexpected(fmt::format("WAV read failed: {}", got.error()));
    if (*got == 0) break;
    std::span<const std::int16_t> samples(block.data(), *got);
    if (resampler) {
      resampled.clear();
      resampler->push(samples, resampled);
      samples = resampled;
    }
    if (auto pushed = packets.push(samples); !pushed) return std::unexpected(pushed.error());
  }
  if (auto finished = packets.finish(); !finished) return std::unexpected(finished.error());
  return packets.decoded_samples();
}

// Makes the written file durable and checks it decodes to `expected_samples`; answers its size.
std::expected<std::uint64_t, std::string> finish_output(base::Fd fd, const fs::path& path,
                                                        std::uint64_t expected_samples) {
  struct stat info {};
  // fsync and fstat need the descriptor open, so close comes last; its result counts too, as a
  // write error can still surface there. The first step that fails stops the chain.
  const bool stored = fsync(fd.get()) == 0 && fstat(fd.get(), &info) == 0 && fd.close();
  if (!stored || info.st_size == 0) return std::unexpected("Opus encode produced an empty file");
  auto decoded = decoded_opus_samples(path);
  if (!decoded) {
    return std::unexpected(
        fmt::format("Opus encode produced an unreadable file: {}", decoded.error()));
  }
  // A file can decode without an error and still lack frames, which comparing the totals catches.
  // For 50000 samples at 48 kHz, 18 frames are written and 51840 samples expected.
  if (*decoded != expected_samples) {
    return std::unexpected(
        fmt::format("Opus encode produced an unreadable file: {} of {} samples decode", *decoded,
                    expected_samples));
  }
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

std::array<std::uint8_t, 19> opus_head_packet(std::uint32_t input_rate) {
  std::array<std::uint8_t, 19> head{};
  put_text(head, 0, "OpusHead");
  head[8] = 1;  // version
  head[9] = 1;  // channels
  put_u16(head, 10, kPreSkip);
  put_u32(head, 12, input_rate);
  put_u16(head, 16, 0);  // output gain
  head[18] = 0;          // channel mapping family
  return head;
}

// The vendor text is 13 bytes long, so the fields start at 0, 8, 12 and 25 and end at 29. A vendor
// text of another length moves the last offset and changes the array size.
std::array<std::uint8_t, 29> opus_tags_packet() {
  std::array<std::uint8_t, 29> tags{};
  put_text(tags, 0, "OpusTags");
  put_u32(tags, 8, static_cast<std::uint32_t>(kVendor.size()));
  put_text(tags, 12, kVendor);
  put_u32(tags, 25, 0);  // user comments
  return tags;
}

std::expected<void, std::string> set_voice_signal(OpusEncoder* encoder) {
  if (const int result = opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_VOICE));
      result != OPUS_OK) {
    return std::unexpected(fmt::format("opus set_signal failed: code {}", result));
  }
  return {};
}

std::expected<std::size_t, std::string> encode_opus_frame(OpusEncoder* encoder,
                                                          std::span<const std::int16_t> frame,
                                                          std::span<std::uint8_t> packet) {
  // opus_encode accepts other frame lengths as well, but the granule positions and the expected
  // sample count assume 2880 per packet.
  if (frame.size() != kFrameSamples) {
    return std::unexpected(
        fmt::format("expected {}-sample frame, got {}", kFrameSamples, frame.size()));
  }
  const opus_int32 length = opus_encode(encoder, frame.data(), static_cast<int>(frame.size()),
                                        packet.data(), static_cast<opus_int32>(packet.size()));
  if (length < 0) return std::unexpected(fmt::format("opus_encode failed: code {}", length));
  return static_cast<std::size_t>(length);
}

std::uint32_t stream_serial_for(const fs::path& wav) {
  struct stat info {};
  if (stat(wav.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return kFallbackSerial;
  return static_cast<std::uint32_t>(info.st_mtim.tv_sec);
}

std::expected<OpusOutput, std::string> wav_to_ogg_opus(const fs::path& path) {
  auto reader = open_mono_pcm(path);
  if (!reader) return std::unexpected(reader.error());
  const recording::WavHeader& header = reader->header();
  // Taken from the WAV's own count and rate, so the padding of the last frame does not lengthen
  // it. The rate is not zero here, because open_mono_pcm has checked its range.
  const double duration =
      static_cast<double>(header.sample_count) / static_cast<double>(header.sample_rate);

  auto encoder = create_encoder();
  if (!encoder) return std::unexpected(encoder.error());

  fs::path wanted = path;
  wanted.replace_extension("ogg");
  // The name created may differ from `wanted`, so the later steps use output->path.
  auto output = base::create_new_file(wanted, 0666);
  if (!output) {
    return std::unexpected(fmt::format("failed to create {}: {}", wanted.string(), output.error()));
  }
  // From here on a failure removes the output and keeps the WAV.
  const auto decoded =
      write_stream(output->fd.get(), stream_serial_for(path), *reader, encoder->get());
  // The descriptor is handed over so that finish_output can close it before the file is opened
  // again for reading. When writing failed, its error passes through and the file is removed
  // below.
  const auto size = decoded ? finish_output(std::move(output->fd), output->path, *decoded)
                            : std::unexpected(decoded.error());
  if (!size) {
    unlink(output->path.c_str());
    return std::unexpected(size.error());
  }
  // Reached only after the Ogg file has been synced and decoded; deleting the WAV earlier could
  // lose the take.
  unlink(path.c_str());
  return OpusOutput{output->path, *size, duration, kOpusRate};
}

std::expected<recording::RecordingResult, std::string> compress_opus_task(
    const recording::PathGuard& guard, const std::string& path) {
  // The conversion uses the path the guard answers, not the caller's string.
  auto wav = guard.owned(path);
  if (!wav) return std::unexpected(fmt::format("failed to open WAV: {}", wav.error()));
  auto output = wav_to_ogg_opus(wav->path);
  if (!output) return std::unexpected(output.error());
  return recording::RecordingResult{base::path_text(output->path), output->duration_sec,
                                    output->size, output->sample_rate};
}

}  // namespace velka::recording_opus
