/*
 * Simulates playback devices for loopback clients to capture. The world, its sources and their
 * clients share one state; opening a client registers a queue for the default device, and a played
 * packet goes to each valid queue on its device. There it waits for next_packet(), or goes
 * straight to the handler given to deliver_to(). One mutex guards devices, settings and queues and
 * stays held while handlers run, so a handler must not call anything that locks it again.
 */
#include "platform/fake/fake_loopback.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace velka::platform::fake {

namespace {

// The frame count is kept apart from the bytes because a silent packet has none: play_silent(id,
// 480) makes 480 frames with an empty buffer.
struct Packet {
  std::vector<std::byte> bytes;
  std::size_t frames = 0;
  bool silent = false;
};

// Held by both the client and the world's list, and guarded by State::mutex.
struct ClientQueue {
  std::string device;
  std::deque<Packet> packets;
  bool invalidated = false;
  // Copied from the state at opening, so a later set_hands_over() leaves open clients as they
  // were.
  bool hands_over = false;
  LoopbackClient::PacketHandler on_packet;  // set once the owner asked for the packets
  std::function<void()> on_change;

  // Needs on_packet to be set: queue() tests it first, and deliver_to() has just stored it.
  void hand_over(const Packet& packet) const {
    LoopbackPacket handed;
    handed.kind = LoopbackPacket::Kind::kData;
    handed.frames = packet.frames;
    handed.silent = packet.silent;
    handed.bytes = packet.bytes;
    on_packet(handed);
  }
};

}  // namespace

struct FakeLoopbackWorld::State {
  mutable std::mutex mutex;
  std::map<std::string, LoopbackFormat> devices;
  std::string default_device;
  std::optional<std::string> open_error;
  std::chrono::milliseconds open_delay{0};
  bool hands_over = false;
  std::size_t opens = 0;
  std::vector<std::shared_ptr<ClientQueue>> clients;

  // Each client without a handler gets its own copy, so two clients on one device drain
  // independently. With no client open on the device the packet is dropped; nothing is kept for
  // clients opened later.
  void queue(const std::string& id, const Packet& packet) {
    std::lock_guard lock(mutex);
    for (const auto& client : clients) {
      // Invalidation is permanent for a client: adding the device again does not revive it, and a
      // new one must be opened.
      if (client->device != id || client->invalidated) continue;
      if (client->on_packet) {
        client->hand_over(packet);
      } else {
        client->packets.push_back(packet);
      }
    }
  }
};

namespace {

class FakeLoopbackClient final : public LoopbackClient {
 public:
  FakeLoopbackClient(std::shared_ptr<FakeLoopbackWorld::State> state,
                     std::shared_ptr<ClientQueue> queue, LoopbackFormat format)
      : state_(std::move(state)), queue_(std::move(queue)), format_(format) {}

  ~FakeLoopbackClient() override {
    std::lock_guard lock(state_->mutex);
    // Compares pointers, so other clients on the same device stay registered.
    std::erase(state_->clients, queue_);
  }

  const std::string& device_id() const override { return queue_->device; }
  const LoopbackFormat& format() const override { return format_; }
  // Answers at once: the tests' clock, not this client, paces the capture thread.
  bool wait_for_packet(std::chrono::milliseconds) override {
    std::lock_guard lock(state_->mutex);
    return !queue_->packets.empty();
  }

  LoopbackPacket next_packet() override {
    std::lock_guard lock(state_->mutex);
    LoopbackPacket packet;
    // Tested before the queue, so packets still waiting when the device was removed are no longer
    // read.
    if (queue_->invalidated) {
      packet.kind = LoopbackPacket::Kind::kInvalidated;
      return packet;
    }
    if (queue_->packets.empty()) return packet;
    // The packet lives on in current_ until release_packet() clears it or the next one replaces
    // it, so the owner takes one, uses it and then releases it.
    current_ = std::move(queue_->packets.front());
    queue_->packets.pop_front();
    packet.kind = LoopbackPacket::Kind::kData;
    packet.frames = current_.frames;
    packet.silent = current_.silent;
    packet.bytes = current_.bytes;
    return packet;
  }

  std::expected<void, std::string> release_packet() override {
    // The world never touches current_, so no lock is needed, but this must not overlap with
    // next_packet() on another thread.
    current_ = {};
    return {};
  }

  bool deliver_to(PacketHandler on_packet, std::function<void()> on_change) override {
    std::lock_guard lock(state_->mutex);
    // On refusal the handlers are not stored, and packets go on queueing for next_packet().
    if (!queue_->hands_over) return false;
    queue_->on_packet = std::move(on_packet);
    queue_->on_change = std::move(on_change);
    // Packets played between opening and this call go out first, in order. The lock is held
    // throughout, so one played meanwhile cannot overtake them.
    for (const Packet& packet : queue_->packets) queue_->hand_over(packet);
    queue_->packets.clear();
    // The device may have been removed before on_change was stored, when remove_device() had no
    // one to tell.
    if (queue_->invalidated) queue_->on_change();
    return true;
  }

 private:
  std::shared_ptr<FakeLoopbackWorld::State> state_;
  std::shared_ptr<ClientQueue> queue_;
  LoopbackFormat format_;
  Packet current_;
};

class FakeLoopbackSource final : public LoopbackSource {
 public:
  explicit FakeLoopbackSource(std::shared_ptr<FakeLoopbackWorld::State> state)
      : state_(std::move(state)) {}

  std::string_view backend_name() const override { return "fake"; }

  std::expected<std::string, std::string> default_device_id() override {
    std::lock_guard lock(state_->mutex);
    if (state_->default_device.empty()) return std::unexpected("no default device");
    // The name is not checked against the devices: after the default device is removed this still
    // answers, while open_default() fails.
    return state_->default_device;
  }

  std::expected<std::unique_ptr<LoopbackClient>, std::string> open_default() override {
    std::chrono::milliseconds delay;
    {
      std::lock_guard lock(state_->mutex);
      // Counts attempts, so an open that fails is included.
      ++state_->opens;
      delay = state_->open_delay;
    }
    // Sleeps without the lock so that the world can be changed meanwhile. The error and the
    // default device are read afterwards, so a change made during the delay takes effect.
    std::this_thread::sleep_for(delay);
    std::lock_guard lock(state_->mutex);
    if (state_->open_error) return std::unexpected(*state_->open_error);
    const auto device = state_->devices.find(state_->default_device);
    if (device == state_->devices.end()) {
      return std::unexpected("No playback device (no default device)");
    }
    auto queue = std::make_shared<ClientQueue>();
    queue->device = device->first;
    queue->hands_over = state_->hands_over;
    state_->clients.push_back(queue);
    return std::make_unique<FakeLoopbackClient>(state_, std::move(queue), device->second);
  }

 private:
  std::shared_ptr<FakeLoopbackWorld::State> state_;
};

}  // namespace

FakeLoopbackWorld::FakeLoopbackWorld() : state_(std::make_shared<State>()) {}

void FakeLoopbackWorld::add_device(const std::string& id, std::uint32_t sample_rate,
                                   std::uint16_t channels) {
  // A 32-bit float takes 4 bytes, so a frame of 2 channels takes 8.
  add_device(id, LoopbackFormat{sample_rate, channels, static_cast<std::uint16_t>(4 * channels), 32,
                                true});
}

void FakeLoopbackWorld::add_device(const std::string& id, const LoopbackFormat& format) {
  std::lock_guard lock(state_->mutex);
  // Adding an id again replaces the format for later opens; clients already open keep their own
  // copy.
  state_->devices[id] = format;
}

void FakeLoopbackWorld::set_default(const std::string& id) {
  std::lock_guard lock(state_->mutex);
  state_->default_device = id;
  // Tells clients on every device, even when the id is unchanged. They stay on the device they
  // opened.
  for (const auto& client : state_->clients) {
    if (client->on_change) client->on_change();
  }
}

void FakeLoopbackWorld::remove_device(const std::string& id) {
  std::lock_guard lock(state_->mutex);
  // The default still names the removed device, so adding it again is enough to make opening work.
  state_->devices.erase(id);
  for (const auto& client : state_->clients) {
    if (client->device != id) continue;
    client->invalidated = true;
    if (client->on_change) client->on_change();
  }
}

void FakeLoopbackWorld::set_open_error(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->open_error = std::move(error);
}

void FakeLoopbackWorld::set_open_delay(std::chrono::milliseconds delay) {
  std::lock_guard lock(state_->mutex);
  state_->open_delay = delay;
}

void FakeLoopbackWorld::set_hands_over(bool hands_over) {
  std::lock_guard lock(state_->mutex);
  state_->hands_over = hands_over;
}

void FakeLoopbackWorld::play(const std::string& id, const std::vector<float>& interleaved) {
  // An unknown device counts as mono, and a channel count of 0 is raised to 1 so that the division
  // below is defined. The lock ends with the inner block because queue() takes the same mutex.
  std::uint16_t channels = 1;
  {
    std::lock_guard lock(state_->mutex);
    if (const auto device = state_->devices.find(id); device != state_->devices.end()) {
      channels = std::max<std::uint16_t>(device->second.channels, 1);
    }
  }
  // The floats are copied raw whatever the device's format is. For 2 channels, 6 floats become 24
  // bytes and 3 frames.
  std::vector<std::byte> bytes(interleaved.size() * sizeof(float));
  std::memcpy(bytes.data(), interleaved.data(), bytes.size());
  play_bytes(id, std::move(bytes), interleaved.size() / channels);
}

void FakeLoopbackWorld::play_bytes(const std::string& id, std::vector<std::byte> bytes,
                                   std::size_t frames) {
  state_->queue(id, Packet{std::move(bytes), frames, false});
}

void FakeLoopbackWorld::play_silent(const std::string& id, std::size_t frames) {
  state_->queue(id, Packet{{}, frames, true});
}

std::size_t FakeLoopbackWorld::opens() const {
  std::lock_guard lock(state_->mutex);
  return state_->opens;
}

std::size_t FakeLoopbackWorld::open_clients() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients.size();
}

std::size_t FakeLoopbackWorld::pending_packets() const {
  std::lock_guard lock(state_->mutex);
  std::size_t pending = 0;
  // Packets left in an invalidated client count until it is destroyed; those handed over do not,
  // as deliver_to() empties the queue.
  for (const auto& client : state_->clients) pending += client->packets.size();
  return pending;
}

std::unique_ptr<LoopbackSource> FakeLoopbackWorld::make_source() {
  return std::make_unique<FakeLoopbackSource>(state_);
}

}  // namespace velka::platform::fake
