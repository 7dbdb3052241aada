#include "recording_opus/ogg_opus.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "base/fd.h"
#include "base/utf8.h"
#include "recording/wav.h"
#include "recording_opus/ogg_writer.h"
#include "recording_opus/resample.h"

namespace velka::recording_opus {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kVendor = "velka-desktop";
constexpr std::size_t kFramesPerPage = 16;

struct DestroyEncoder {
  void operator()(OpusEncoder* encoder) const { opus_encoder_destroy(encoder); }
};
using Encoder = std::unique_ptr<OpusEncoder, DestroyEncoder>;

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

// Encodes the samples frame by frame, the last partial frame padded with zeros.
std::expected<void, std::string> write_audio(OpusEncoder* encoder, OggWriter& ogg,
                                             std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> buffer(kMaxPacketBytes, 0);
  const std::size_t frames = samples.size() / kFrameSamples;
  const std::size_t rest = samples.size() % kFrameSamples;
  std::int64_t granule = 0;
  for (std::size_t n = 0; n < frames; ++n) {
    auto packet = encode_packet(encoder, samples.subspan(n * kFrameSamples, kFrameSamples), buffer);
    if (!packet) return std::unexpected(packet.error());
    granule += kFrameSamples;
    const PacketEnd end = n + 1 == frames && rest == 0               ? PacketEnd::kEndOfStream
                          : n % kFramesPerPage == kFramesPerPage - 1 ? PacketEnd::kClosePage
                                                                     : PacketEnd::kNone;
    if (auto written = ogg.write_packet(*packet, granule, end); !written) {
      return std::unexpected(fmt::format("ogg audio packet write failed: {}", written.error()));
    }
  }
  if (rest == 0) return {};
  std::vector<std::int16_t> tail(kFrameSamples, 0);
  std::ranges::copy(samples.last(rest), tail.begin());
  auto packet = encode_packet(encoder, tail, buffer);
  if (!packet) return std::unexpected(packet.error());
  granule += kFrameSamples;
  if (auto written = ogg.write_packet(*packet, granule, PacketEnd::kEndOfStream); !written) {
    return std::unexpected(fmt::format("ogg tail packet write failed: {}", written.error()));
  }
  return {};
}

struct MonoPcm {
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;
};

// The WAV's samples, when it is mono 16-bit integer PCM.
std::expected<MonoPcm, std::string> read_mono_pcm(const fs::path& path) {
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
  auto samples = reader->read_i16_samples();
  if (!samples) return std::unexpected(fmt::format("WAV read failed: {}", samples.error()));
  return MonoPcm{header.sample_rate, std::move(*samples)};
}

// The two header pages, then the audio.
std::expected<void, std::string> write_stream(int fd, std::uint32_t serial,
                                              std::uint32_t input_rate, OpusEncoder* encoder,
                                              std::span<const std::int16_t> samples) {
  OggWriter ogg(fd, serial);
  if (auto written = ogg.write_packet(opus_head_packet(input_rate), 0, PacketEnd::kClosePage);
      !written) {
    return std::unexpected(fmt::format("ogg OpusHead write failed: {}", written.error()));
  }
  if (auto written = ogg.write_packet(opus_tags_packet(), 0, PacketEnd::kClosePage); !written) {
    return std::unexpected(fmt::format("ogg OpusTags write failed: {}", written.error()));
  }
  return write_audio(encoder, ogg, samples);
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
  auto pcm = read_mono_pcm(path);
  if (!pcm) return std::unexpected(pcm.error());
  if (pcm->samples.empty()) return std::unexpected("WAV is empty (no audio samples)");
  if (pcm->rate == 0) return std::unexpected("WAV sample rate is 0");
  const double duration = static_cast<double>(pcm->samples.size()) / static_cast<double>(pcm->rate);
  if (pcm->rate != kOpusRate) pcm->samples = resample_to_48k(pcm->samples, pcm->rate);

  auto encoder = create_encoder();
  if (!encoder) return std::unexpected(encoder.error());

  fs::path output = path;
  output.replace_extension("ogg");
  base::Fd file(open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!file.valid()) {
    return std::unexpected(
        fmt::format("failed to create {}: {}", output.string(), std::strerror(errno)));
  }
  if (auto written = write_stream(file.get(), stream_serial_for(path), pcm->rate, encoder->get(),
                                  pcm->samples);
      !written) {
    return std::unexpected(written.error());
  }
  // A failed close counts as no output: the WAV stays.
  struct stat info {};
  if (!file.close() || stat(output.c_str(), &info) != 0 || info.st_size == 0) {
    unlink(output.c_str());
    return std::unexpected("Opus encode produced an empty file");
  }
  unlink(path.c_str());
  return OpusOutput{output, static_cast<std::uint64_t>(info.st_size), duration, kOpusRate};
}

std::expected<recording::RecordingResult, std::string> compress_opus_task(
    const recording::PathGuard& guard, const std::string& path) {
  auto wav = guard.owned(path);
  if (!wav) return std::unexpected(fmt::format("failed to open WAV: {}", wav.error()));
  auto output = wav_to_ogg_opus(wav->path);
  if (!output) return std::unexpected(output.error());
  return recording::RecordingResult{base::path_text(output->path), output->duration_sec,
                                    output->size, output->sample_rate};
}

}  // namespace velka::recording_opus
