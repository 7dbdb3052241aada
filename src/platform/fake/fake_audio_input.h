// A scripted microphone for tests: the device, its configuration and the stream's failures are
// set by the test, which also delivers the buffers, on its own thread.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/audio_input.h"

namespace velka::platform::fake {

class FakeAudioInput final : public AudioInput {
 public:
  FakeAudioInput();

  void set_device_present(bool present);
  void set_config(std::expected<InputConfig, std::string> config);
  void set_build_error(std::optional<std::string> error);
  void set_play_error(std::optional<std::string> error);

  std::unique_ptr<InputDevice> default_input_device() override;

  // Calls the newest stream's data callback with `samples` on this thread, while that stream
  // exists and plays; answers whether it did.
  bool deliver(const InputSamples& samples);
  // Calls the newest stream's error callback.
  bool raise_error(const std::string& description);
  std::size_t streams_built() const;
  // The newest stream exists and plays.
  bool stream_playing() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace velka::platform::fake
