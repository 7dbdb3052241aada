// An Ogg logical stream written page by page to a file descriptor (RFC 3533 framing by libogg).
// Pages close only where the caller says so, or when 255 lacing values fill one.
#pragma once

#include <ogg/ogg.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace velka::recording_opus {

enum class PacketEnd {
  kNone,         // the page stays open
  kClosePage,    // the page closes after this packet
  kEndOfStream,  // the last packet: end-of-stream flag, page closed
};

class OggWriter {
 public:
  // Writes to `fd`, which stays the caller's.
  OggWriter(int fd, std::uint32_t serial);
  ~OggWriter();
  OggWriter(const OggWriter&) = delete;
  OggWriter& operator=(const OggWriter&) = delete;

  // Adds one packet with the granule position of its end; a closed page is written at once.
  // Fails with the operating system's text.
  std::expected<void, std::string> write_packet(std::span<const std::uint8_t> packet,
                                                std::int64_t granule, PacketEnd end);

 private:
  std::expected<void, std::string> write_pages();

  int fd_;
  ogg_stream_state stream_{};
  std::int64_t packet_number_ = 0;
};

}  // namespace velka::recording_opus
