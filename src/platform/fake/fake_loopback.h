// Scripted playback devices for tests of loopback capture: the test names the default device,
// plays packets into a device, removes devices and makes opening fail or lag.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/loopback_source.h"

namespace velka::platform::fake {

class FakeLoopbackWorld {
 public:
  FakeLoopbackWorld();

  // A device with packets of interleaved 32-bit floats at `sample_rate`.
  void add_device(const std::string& id, std::uint32_t sample_rate, std::uint16_t channels);
  void add_device(const std::string& id, const LoopbackFormat& format);
  void set_default(const std::string& id);
  // Clients on the device read "invalidated"; opening it fails until it is added again.
  void remove_device(const std::string& id);
  // Opening fails with `error` (nullopt: opening works).
  void set_open_error(std::optional<std::string> error);
  // Every open first waits this long.
  void set_open_delay(std::chrono::milliseconds delay);
  // Clients opened from now on hand their packets over as they are played, on the playing thread,
  // and tell their owner when the default device changes or they are lost, once their owner asks
  // them to (deliver_to); by default the owner takes them one at a time and looks itself.
  void set_hands_over(bool hands_over);

  // Queues one packet for every client open on the device.
  void play(const std::string& id, const std::vector<float>& interleaved);
  void play_bytes(const std::string& id, std::vector<std::byte> bytes, std::size_t frames);
  void play_silent(const std::string& id, std::size_t frames);

  std::size_t opens() const;
  std::size_t open_clients() const;
  // Packets queued for clients that have not been taken yet.
  std::size_t pending_packets() const;

  std::unique_ptr<LoopbackSource> make_source();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velka::platform::fake
