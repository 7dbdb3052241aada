#include "recording_opus/ogg_writer.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace velka::recording_opus {

namespace {

std::expected<void, std::string> write_all(int fd, const unsigned char* data, long size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, static_cast<std::size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::strerror(errno));
    }
    data += n;
    size -= n;
  }
  return {};
}

}  // namespace

OggWriter::OggWriter(int fd, std::uint32_t serial) : fd_(fd) {
  ogg_stream_init(&stream_, static_cast<int>(serial));
}

OggWriter::~OggWriter() { ogg_stream_clear(&stream_); }

std::expected<void, std::string> OggWriter::write_packet(std::span<const std::uint8_t> packet,
                                                         std::int64_t granule, PacketEnd end) {
  ogg_packet op{};
  op.packet = const_cast<unsigned char*>(packet.data());
  op.bytes = static_cast<long>(packet.size());
  op.b_o_s = packet_number_ == 0 ? 1 : 0;
  op.e_o_s = end == PacketEnd::kEndOfStream ? 1 : 0;
  op.granulepos = granule;
  op.packetno = packet_number_++;
  if (ogg_stream_packetin(&stream_, &op) != 0) return std::unexpected("ogg stream error");
  if (end == PacketEnd::kNone) return {};
  return write_pages();
}

// Flushes everything queued; libogg splits it into pages of at most 255 lacing values, and the
// byte limit is set out of reach so that nothing else closes a page.
std::expected<void, std::string> OggWriter::write_pages() {
  ogg_page page;
  while (ogg_stream_flush_fill(&stream_, &page, INT_MAX) != 0) {
    if (auto written = write_all(fd_, page.header, page.header_len); !written) return written;
    if (auto written = write_all(fd_, page.body, page.body_len); !written) return written;
  }
  return {};
}

}  // namespace velka::recording_opus
