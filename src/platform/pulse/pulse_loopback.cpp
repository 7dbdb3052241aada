#include "platform/pulse/pulse_loopback.h"

#include <fmt/format.h>
#include <pulse/stream.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/try.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_queries.h"
#include "platform/pulse/pulse_record_stream.h"

namespace velka::platform::pulse {

namespace {

constexpr std::chrono::milliseconds kFirstPacketWait{2500};
// Packets waiting for the capture thread are bounded like the tap's own buffer: two seconds.
constexpr std::chrono::seconds kMaxQueued{2};

// A copy of one chunk of the stream; no bytes for a hole.
struct Chunk {
  std::vector<std::byte> bytes;
  std::size_t frames = 0;
};

// The stream's chunks are taken on the connection's thread as they arrive, so the server's memory
// goes back in the same wake-up: handed to the packet handler once there is one, else copied into
// a queue that next_packet() serves.
class PulseLoopbackClient final : public LoopbackClient {
 public:
  PulseLoopbackClient(std::shared_ptr<Connection> connection, pa_stream* stream,
                      std::string device_id, LoopbackFormat format)
      : connection_(std::move(connection)),
        stream_(stream),
        device_id_(std::move(device_id)),
        format_(format),
        max_queued_frames_(format.sample_rate * kMaxQueued.count()) {}

  ~PulseLoopbackClient() override {
    Connection::Lock lock(*connection_);
    if (server_listener_) connection_->remove_server_listener(*server_listener_);
    close_record_stream(stream_);
  }

  // With the connection's lock held: starts taking the stream's chunks.
  void attach() {
    pa_stream_set_read_callback(stream_, on_readable, this);
    pa_stream_set_state_callback(stream_, on_state, this);
  }
  std::size_t queued_frames() {
    std::lock_guard lock(queue_mutex_);
    return queued_frames_;
  }

  const std::string& device_id() const override { return device_id_; }
  const LoopbackFormat& format() const override { return format_; }

  bool wait_for_packet(std::chrono::milliseconds timeout) override {
    std::unique_lock lock(queue_mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return !queued_.empty(); });
  }

  LoopbackPacket next_packet() override {
    LoopbackPacket packet;
    {
      Connection::Lock lock(*connection_);
      if (connection_failed(*connection_) || pa_stream_get_state(stream_) != PA_STREAM_READY) {
        packet.kind = LoopbackPacket::Kind::kInvalidated;
        return packet;
      }
    }
    {
      std::lock_guard lock(queue_mutex_);
      if (queued_.empty()) return packet;
      current_ = std::move(queued_.front());
      queued_.pop_front();
      queued_frames_ -= current_.frames;
    }
    packet.kind = LoopbackPacket::Kind::kData;
    packet.frames = current_.frames;
    // A hole in the stream: the device delivered nothing for that stretch.
    packet.silent = current_.bytes.empty();
    packet.bytes = current_.bytes;
    return packet;
  }

  std::expected<void, std::string> release_packet() override {
    current_ = {};
    return {};
  }

  bool deliver_to(PacketHandler on_packet, std::function<void()> on_change) override {
    Connection::Lock lock(*connection_);
    std::deque<Chunk> waiting;
    {
      std::lock_guard queue_lock(queue_mutex_);
      waiting.swap(queued_);
      queued_frames_ = 0;
    }
    on_packet_ = std::move(on_packet);
    on_change_ = std::move(on_change);
    if (!server_listener_) {
      server_listener_ = connection_->add_server_listener([this] {
        if (on_change_) on_change_();
      });
    }
    for (const Chunk& chunk : waiting) {
      hand_over(chunk.bytes.empty() ? nullptr : chunk.bytes.data(), chunk.frames);
    }
    if (pa_stream_get_state(stream_) != PA_STREAM_READY && on_change_) on_change_();
    return true;
  }

 private:
  // On the connection's thread with its lock held. Until the chunks are handed over it also wakes
  // whoever waits for them: the opening, for its first chunk, and wait_for_packet().
  static void on_readable(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseLoopbackClient*>(userdata);
    const bool handing_over = static_cast<bool>(self->on_packet_);
    drain_readable(stream, [self, handing_over](const void* data, std::size_t bytes) {
      const std::size_t frames = bytes / self->format_.block_align;
      if (handing_over) {
        self->hand_over(data, frames);
      } else {
        self->keep(data, frames);
      }
    });
    if (handing_over) return;
    self->arrived_.notify_one();
    Connection::signal(self->connection_->mainloop());
  }

  // On the connection's thread with its lock held.
  static void on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseLoopbackClient*>(userdata);
    Connection::signal(self->connection_->mainloop());
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if ((state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) && self->on_change_) {
      self->on_change_();
    }
  }

  // With the connection's lock held: `frames` frames at `data`, null for a hole.
  void hand_over(const void* data, std::size_t frames) const {
    if (frames == 0) return;
    LoopbackPacket packet;
    packet.kind = LoopbackPacket::Kind::kData;
    packet.frames = frames;
    packet.silent = data == nullptr;
    if (data != nullptr) {
      packet.bytes = std::span(static_cast<const std::byte*>(data), frames * format_.block_align);
    }
    on_packet_(packet);
  }

  void keep(const void* data, std::size_t frames) {
    Chunk chunk;
    chunk.frames = frames;
    if (chunk.frames == 0) return;
    if (data != nullptr) {
      const auto* first = static_cast<const std::byte*>(data);
      chunk.bytes.assign(first, first + chunk.frames * format_.block_align);
    }
    std::lock_guard lock(queue_mutex_);
    queued_frames_ += chunk.frames;
    queued_.push_back(std::move(chunk));
    while (queued_frames_ > max_queued_frames_ && queued_.size() > 1) {
      queued_frames_ -= queued_.front().frames;
      queued_.pop_front();
    }
  }

  std::shared_ptr<Connection> connection_;
  pa_stream* stream_;
  std::string device_id_;
  LoopbackFormat format_;
  std::size_t max_queued_frames_;
  std::mutex queue_mutex_;
  std::condition_variable arrived_;
  std::deque<Chunk> queued_;  // guarded by queue_mutex_
  std::size_t queued_frames_ = 0;
  Chunk current_;                    // the capture thread's, between next_packet and release_packet
  PacketHandler on_packet_;          // guarded by the connection's lock
  std::function<void()> on_change_;  // guarded by the connection's lock
  std::optional<std::uint64_t> server_listener_;  // guarded by the connection's lock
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
    Connection::Lock lock(*connection);
    auto stream = open_record_stream(*connection, request);
    if (!stream) {
      return std::unexpected(
          fmt::format("record stream on {}: {}", request.device, stream.error()));
    }
    auto client = std::make_unique<PulseLoopbackClient>(connection, *stream, sink, format);
    client->attach();
    // A monitor of an idle sink can take seconds to deliver its first packet; wait for it so a
    // capture that reports itself started is running. The first chunk is often a short one: wait
    // for a whole fragment, so whoever drains the capture at the fragment's pace from now on finds
    // it ahead of them instead of running dry at once.
    const std::size_t fragment_frames =
        fragment_bytes(request.fragment, request.spec) / format.block_align;
    wait_until(
        *connection, [&] { return client->queued_frames() >= fragment_frames; }, kFirstPacketWait);
    return client;
  }

 private:
  std::expected<std::shared_ptr<Connection>, std::string> connection() {
    if (connection_ == nullptr || connection_failed(*connection_)) {
      connection_.reset();
      auto opened = Connection::shared_for_capture();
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
