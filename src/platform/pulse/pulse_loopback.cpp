#include "platform/pulse/pulse_loopback.h"

#include <fmt/format.h>
#include <pulse/stream.h>

#include <utility>

#include "base/try.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_queries.h"
#include "platform/pulse/pulse_record_stream.h"

namespace velka::platform::pulse {

namespace {

constexpr std::chrono::milliseconds kFirstPacketWait{2500};

class PulseLoopbackClient final : public LoopbackClient {
 public:
  PulseLoopbackClient(std::shared_ptr<Connection> connection, pa_stream* stream,
                      std::string device_id, LoopbackFormat format)
      : connection_(std::move(connection)),
        stream_(stream),
        device_id_(std::move(device_id)),
        format_(format) {}

  ~PulseLoopbackClient() override {
    Connection::Lock lock(*connection_);
    close_record_stream(stream_);
  }

  const std::string& device_id() const override { return device_id_; }
  const LoopbackFormat& format() const override { return format_; }

  LoopbackPacket next_packet() override {
    Connection::Lock lock(*connection_);
    LoopbackPacket packet;
    if (connection_failed(*connection_) || pa_stream_get_state(stream_) != PA_STREAM_READY) {
      packet.kind = LoopbackPacket::Kind::kInvalidated;
      return packet;
    }
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream_, &data, &bytes) < 0) {
      packet.kind = LoopbackPacket::Kind::kFailed;
      packet.error = connection_->last_error();
      return packet;
    }
    if (bytes == 0) return packet;
    peeked_ = true;
    packet.kind = LoopbackPacket::Kind::kData;
    packet.frames = bytes / format_.block_align;
    // A hole in the stream: the device delivered nothing for that stretch.
    packet.silent = data == nullptr;
    if (data != nullptr) packet.bytes = std::span(static_cast<const std::byte*>(data), bytes);
    return packet;
  }

  std::expected<void, std::string> release_packet() override {
    Connection::Lock lock(*connection_);
    if (!peeked_) return {};
    peeked_ = false;
    if (pa_stream_drop(stream_) < 0) {
      return std::unexpected(fmt::format("pa_stream_drop: {}", connection_->last_error()));
    }
    return {};
  }

 private:
  std::shared_ptr<Connection> connection_;
  pa_stream* stream_;
  std::string device_id_;
  LoopbackFormat format_;
  bool peeked_ = false;
};

class PulseLoopbackSource final : public LoopbackSource {
 public:
  std::string_view backend_name() const override { return "pulse"; }

  std::expected<std::string, std::string> default_device_id() override {
    const std::shared_ptr<Connection> connection = VELKA_TRY(this->connection());
    const ServerDefaults defaults = VELKA_TRY(server_defaults(*connection));
    if (defaults.default_sink.empty()) return std::unexpected("no default sink");
    return defaults.default_sink;
  }

  std::expected<std::unique_ptr<LoopbackClient>, std::string> open_default() override {
    const std::shared_ptr<Connection> connection = VELKA_TRY(this->connection());
    const auto defaults = server_defaults(*connection);
    if (!defaults) return std::unexpected(fmt::format("No playback device ({})", defaults.error()));
    if (defaults->default_sink.empty()) {
      return std::unexpected("No playback device (the sound server has no default sink)");
    }
    const std::string& sink = defaults->default_sink;
    const auto facts = sink_facts(*connection, sink);
    if (!facts) return std::unexpected(fmt::format("No playback device ({})", facts.error()));
    if (facts->monitor_source.empty()) {
      return std::unexpected(fmt::format("No playback device (sink {} has no monitor)", sink));
    }
    LoopbackFormat format;
    format.sample_rate = facts->spec.rate;
    format.channels = facts->spec.channels;
    format.bits_per_sample = 32;
    format.block_align = static_cast<std::uint16_t>(4 * format.channels);
    format.is_float = true;

    RecordStreamRequest request;
    request.device = facts->monitor_source;
    request.spec = {PA_SAMPLE_FLOAT32LE, format.sample_rate,
                    static_cast<std::uint8_t>(format.channels)};
    request.stream_name = "velka loopback";
    // A monitor stream that the server moved elsewhere could end up recording a microphone.
    request.flags = PA_STREAM_DONT_MOVE;
    request.fragment = std::chrono::milliseconds(10);
    Connection::Lock lock(*connection);
    auto stream = open_record_stream(*connection, request);
    if (!stream) {
      return std::unexpected(
          fmt::format("record stream on {}: {}", request.device, stream.error()));
    }
    // A monitor of an idle sink can take seconds to deliver its first packet; wait for it so a
    // capture that reports itself started is running.
    pa_stream_set_read_callback(
        *stream,
        [](pa_stream*, std::size_t, void* userdata) {
          Connection::signal(static_cast<pa_threaded_mainloop*>(userdata));
        },
        connection->mainloop());
    wait_until(
        *connection, [&] { return pa_stream_readable_size(*stream) > 0; }, kFirstPacketWait);
    return std::make_unique<PulseLoopbackClient>(connection, *stream, sink, format);
  }

 private:
  std::expected<std::shared_ptr<Connection>, std::string> connection() {
    if (connection_ == nullptr || connection_failed(*connection_)) {
      connection_.reset();
      auto opened = Connection::open("velka loopback");
      if (!opened) return std::unexpected(fmt::format("PulseAudio connection: {}", opened.error()));
      connection_ = std::move(*opened);
    }
    return connection_;
  }

  std::shared_ptr<Connection> connection_;
};

}  // namespace

std::unique_ptr<LoopbackSource> make_loopback_source() {
  return std::make_unique<PulseLoopbackSource>();
}

}  // namespace velka::platform::pulse
