/*
 * Reads an Ogg Opus file through to its end page and counts the samples it decodes to. OggReader
 * feeds raw bytes to libogg, takes pages out and joins them into packets. PacketChecker gets those
 * packets in stream order: the first makes the decoder, the second is only checked by its magic,
 * and the rest are decoded and counted. The first error ends the check.
 */
#include "recording_opus/ogg_check.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <ogg/ogg.h>
#include <opus/opus.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fd.h"

namespace velka::recording_opus {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;
constexpr int kMaxFrameSamples = 5760;  // 120 ms at 48 kHz, the longest Opus packet
constexpr std::size_t kOpusHeadBytes = 19;

struct DestroyDecoder {
  void operator()(OpusDecoder* decoder) const { opus_decoder_destroy(decoder); }
};

bool starts_with(const ogg_packet& packet, std::string_view magic) {
  return static_cast<std::size_t>(packet.bytes) >= magic.size() &&
         std::memcmp(packet.packet, magic.data(), magic.size()) == 0;
}

// Takes the stream's packets in order: the two headers, then the audio through the decoder.
class PacketChecker {
 public:
  std::expected<void, std::string> take(const ogg_packet& packet) {
    // The count includes both headers, so the third packet is reported as audio packet 1. Decoding
    // relies on the first packet having made the decoder; the reader stops at the first error, so
    // a refused header is never followed by a decode.
    ++count_;
    if (count_ == 1) return take_head(packet);
    if (count_ == 2) {
      if (!starts_with(packet, "OpusTags")) return std::unexpected("no OpusTags header");
      return {};
    }
    const int samples =
        opus_decode(decoder_.get(), packet.packet, static_cast<opus_int32>(packet.bytes),
                    pcm_.data(), kMaxFrameSamples, 0);
    if (samples < 0) {
      return std::unexpected(
          fmt::format("audio packet {} does not decode: {}", count_ - 2, opus_strerror(samples)));
    }
    // opus_decode answers samples per channel, so a stereo stream is not counted twice.
    samples_ += static_cast<std::uint64_t>(samples);
    return {};
  }

  std::uint64_t samples() const { return samples_; }

 private:
  std::expected<void, std::string> take_head(const ogg_packet& packet) {
    if (!starts_with(packet, "OpusHead") ||
        static_cast<std::size_t>(packet.bytes) < kOpusHeadBytes) {
      return std::unexpected("no OpusHead header");
    }
    const int version = packet.packet[8];
    const int channels = packet.packet[9];
    const int mapping_family = packet.packet[18];
    // Only the high four bits of the version are tested: 1 passes, 16 is refused. Mapping family 0
    // covers mono and stereo, which a plain OpusDecoder handles.
    if ((version & 0xF0) != 0 || mapping_family != 0 || channels < 1 || channels > 2) {
      return std::unexpected("an OpusHead header this decoder does not take");
    }
    int error = OPUS_OK;
    // Decoding runs at 48 kHz whatever input rate the header names, so the total can be compared
    // with a 48 kHz count.
    decoder_.reset(opus_decoder_create(48000, channels, &error));
    if (!decoder_ || error != OPUS_OK) {
      return std::unexpected(fmt::format("opus_decoder_create failed: code {}", error));
    }
    pcm_.resize(static_cast<std::size_t>(kMaxFrameSamples * channels));
    return {};
  }

  std::uint64_t count_ = 0;
  std::uint64_t samples_ = 0;
  std::unique_ptr<OpusDecoder, DestroyDecoder> decoder_;
  std::vector<opus_int16> pcm_;
};

// libogg's page and packet reassembly over one file.
class OggReader {
 public:
  OggReader() { ogg_sync_init(&sync_); }
  ~OggReader() {
    ogg_sync_clear(&sync_);
    // The stream state is set up only with the first page, so serial_ also tells whether there is
    // one to clear.
    if (serial_) ogg_stream_clear(&stream_);
  }
  OggReader(const OggReader&) = delete;
  OggReader& operator=(const OggReader&) = delete;

  std::expected<std::uint64_t, std::string> check(int fd) {
    PacketChecker checker;
    bool ended = false;
    while (!ended) {
      ogg_page page;
      const int got = ogg_sync_pageout(&sync_, &page);
      if (got < 0) return std::unexpected("the Ogg pages are damaged");
      if (got == 0) {
        auto read = fill(fd);
        if (!read) return std::unexpected(read.error());
        // End of file here means that no page so far carried the end-of-stream flag.
        if (*read == 0) return std::unexpected("the Ogg stream has no end");
        continue;
      }
      // The page's packets are taken before its end flag is looked at, so the last packet is
      // checked too.
      auto taken = take_page(page, checker);
      if (!taken) return std::unexpected(taken.error());
      ended = ogg_page_eos(&page) != 0;
    }
    if (checker.samples() == 0) return std::unexpected("the Ogg stream holds no audio");
    return checker.samples();
  }

 private:
  std::expected<std::size_t, std::string> fill(int fd) {
    // libogg owns this buffer; bytes read into it count only once ogg_sync_wrote reports them.
    char* buffer = ogg_sync_buffer(&sync_, kReadBytes);
    ssize_t n = 0;
    do {
      n = ::read(fd, buffer, kReadBytes);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(std::strerror(errno));
    ogg_sync_wrote(&sync_, n);
    return static_cast<std::size_t>(n);
  }

  std::expected<void, std::string> take_page(ogg_page& page, PacketChecker& checker) {
    const int serial = ogg_page_serialno(&page);
    if (!serial_) {
      if (!ogg_page_bos(&page)) return std::unexpected("the Ogg stream has no beginning");
      ogg_stream_init(&stream_, serial);
      serial_ = serial;
    } else if (serial != *serial_) {
      return std::unexpected("the file holds more than one Ogg stream");
    }
    if (ogg_stream_pagein(&stream_, &page) != 0) return std::unexpected("an Ogg page out of place");
    ogg_packet packet;
    // A packet that continues on the next page stays inside stream_, and ogg_stream_packetout
    // answers 0 until the rest arrives.
    for (int got; (got = ogg_stream_packetout(&stream_, &packet)) != 0;) {
      if (got < 0) return std::unexpected("the Ogg stream has a gap");
      if (auto taken = checker.take(packet); !taken) return taken;
    }
    return {};
  }

  ogg_sync_state sync_{};
  ogg_stream_state stream_{};
  std::optional<int> serial_;
};

}  // namespace

std::expected<std::uint64_t, std::string> decoded_opus_samples(const std::filesystem::path& path) {
  auto fd = base::open_regular_file(path, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  OggReader reader;
  return reader.check(fd->get());
}

}  // namespace velka::recording_opus
