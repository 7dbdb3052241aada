#include "recording_opus/ogg_writer.h"

#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "base/fd.h"

namespace velka::recording_opus {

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
    for (const auto& [data, size] :
         {std::pair(page.header, page.header_len), std::pair(page.body, page.body_len)}) {
      const auto bytes = std::as_bytes(std::span(data, static_cast<std::size_t>(size)));
      if (auto written = base::write_all(fd_, bytes); !written) {
        return std::unexpected(std::strerror(written.error().error));
      }
    }
  }
  return {};
}

}  // namespace velka::recording_opus
