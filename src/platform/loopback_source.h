// Loopback capture of what the default playback device plays: a source that names the current
// default device and opens clients on it; a client hands out captured packets one at a time, or
// hands each to a handler on the backend's own thread as it arrives.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velka::platform {

// The layout of a client's packets.
struct LoopbackFormat {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint16_t block_align = 0;  // bytes per frame
  std::uint16_t bits_per_sample = 0;
  bool is_float = false;
};

struct LoopbackPacket {
  enum class Kind {
    kData,         // `frames` frames; `bytes` empty or `silent` when the device played nothing
    kEmpty,        // nothing waiting
    kInvalidated,  // the device went away: the client is unusable
    kFailed,       // another failure, described by `error`
  };
  Kind kind = Kind::kEmpty;
  std::span<const std::byte> bytes;
  std::size_t frames = 0;
  bool silent = false;
  std::string error;
};

class LoopbackClient {
 public:
  using PacketHandler = std::function<void(const LoopbackPacket& packet)>;

  virtual ~LoopbackClient() = default;
  virtual const std::string& device_id() const = 0;
  virtual const LoopbackFormat& format() const = 0;
  // Waits until a packet is waiting or `timeout` has passed; true when one waits. A backend
  // without a way to wait answers at once.
  virtual bool wait_for_packet(std::chrono::milliseconds timeout) = 0;
  // The next packet; a kData packet stays valid until release_packet().
  virtual LoopbackPacket next_packet() = 0;
  virtual std::expected<void, std::string> release_packet() = 0;
  // Hands the packets already waiting to `on_packet` at once, then every later one on the
  // backend's own thread as it arrives (a kData packet's bytes only during the call), and calls
  // `on_change` there when the client becomes unusable or the default playback device may have
  // changed, so that its owner needs to look only then; next_packet() then answers kEmpty or
  // kInvalidated only. False when the backend has no thread of its own: its owner takes the
  // packets with next_packet() and looks at the default device itself.
  virtual bool deliver_to(PacketHandler on_packet, std::function<void()> on_change) = 0;
};

// Used from one thread at a time: the capture thread that owns it.
class LoopbackSource {
 public:
  virtual ~LoopbackSource() = default;
  // Short name of the backend for status lines ("pulse").
  virtual std::string_view backend_name() const = 0;
  // Id of the current default playback device.
  virtual std::expected<std::string, std::string> default_device_id() = 0;
  // A started client on the current default playback device, or the failed step's text.
  virtual std::expected<std::unique_ptr<LoopbackClient>, std::string> open_default() = 0;
};

}  // namespace velka::platform
