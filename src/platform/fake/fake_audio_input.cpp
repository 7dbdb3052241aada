/*
 * Plays the part of a microphone through one shared state that the front object, its devices and
 * its streams each hold, so the state outlives whichever of them goes first. Building a stream
 * stores its callbacks and makes it the live one, play() lets buffers through, and deliver() and
 * raise_error() call those callbacks on the caller's thread. The scripted settings sit under one
 * mutex and the live stream under a second. Where both are needed they are locked together.
 */
#include "platform/fake/fake_audio_input.h"

#include <mutex>

namespace velka::platform::fake {

struct FakeAudioInput::State {
  mutable std::mutex mutex;
  bool device_present = true;
  std::expected<InputConfig, std::string> config = InputConfig{48000, 1, SampleFormat::kF32};
  std::optional<std::string> build_error;
  std::optional<std::string> play_error;
  std::size_t streams_built = 0;

  // The newest stream's callbacks; held while a callback runs, so dropping a stream waits for it.
  std::mutex callback_mutex;
  // Stream ids come from the build count after it is raised, so the first is 1.
  std::uint64_t live_stream = 0;  // 0: none
  bool playing = false;
  DataCallback on_data;
  ErrorCallback on_error;
};

namespace {

class FakeInputStream final : public InputStream {
 public:
  FakeInputStream(std::shared_ptr<FakeAudioInput::State> state, std::uint64_t id)
      : state_(std::move(state)), id_(id) {}

  ~FakeInputStream() override {
    std::lock_guard callbacks(state_->callback_mutex);
    // A newer stream may have taken over: once streams 1 and 2 are built, destroying 1 finds
    // live_stream at 2 and must leave 2's callbacks in place.
    if (state_->live_stream != id_) return;
    state_->live_stream = 0;
    state_->playing = false;
    state_->on_data = nullptr;
    state_->on_error = nullptr;
  }

  std::expected<void, std::string> play() override {
    std::scoped_lock lock(state_->mutex, state_->callback_mutex);
    if (state_->play_error) return std::unexpected(*state_->play_error);
    // A stream that has been replaced still reports success, but it must not start its successor.
    if (state_->live_stream == id_) state_->playing = true;
    return {};
  }

  std::expected<void, std::string> pause() override {
    std::lock_guard callbacks(state_->callback_mutex);
    if (state_->live_stream == id_) state_->playing = false;
    return {};
  }

 private:
  std::shared_ptr<FakeAudioInput::State> state_;
  std::uint64_t id_;
};

class FakeInputDevice final : public InputDevice {
 public:
  explicit FakeInputDevice(std::shared_ptr<FakeAudioInput::State> state)
      : state_(std::move(state)) {}

  std::expected<InputConfig, std::string> default_config() override {
    std::lock_guard lock(state_->mutex);
    return state_->config;
  }

  std::expected<std::unique_ptr<InputStream>, std::string> build_stream(
      const InputConfig&, DataCallback on_data, ErrorCallback on_error) override {
    std::scoped_lock lock(state_->mutex, state_->callback_mutex);
    // Returns before anything changes, so after a failed build the earlier stream stays live and
    // the count stands.
    if (state_->build_error) return std::unexpected(*state_->build_error);
    const std::uint64_t id = ++state_->streams_built;
    state_->live_stream = id;
    state_->playing = false;
    state_->on_data = std::move(on_data);
    state_->on_error = std::move(on_error);
    return std::make_unique<FakeInputStream>(state_, id);
  }

 private:
  std::shared_ptr<FakeAudioInput::State> state_;
};

}  // namespace

FakeAudioInput::FakeAudioInput() : state_(std::make_shared<State>()) {}

void FakeAudioInput::set_device_present(bool present) {
  std::lock_guard lock(state_->mutex);
  state_->device_present = present;
}

void FakeAudioInput::set_config(std::expected<InputConfig, std::string> config) {
  std::lock_guard lock(state_->mutex);
  state_->config = std::move(config);
}

void FakeAudioInput::set_build_error(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->build_error = std::move(error);
}

void FakeAudioInput::set_play_error(std::optional<std::string> error) {
  std::lock_guard lock(state_->mutex);
  state_->play_error = std::move(error);
}

std::unique_ptr<InputDevice> FakeAudioInput::default_input_device() {
  std::lock_guard lock(state_->mutex);
  // Looked at only here: a device handed out earlier goes on working after
  // set_device_present(false).
  if (!state_->device_present) return nullptr;
  return std::make_unique<FakeInputDevice>(state_);
}

bool FakeAudioInput::deliver(const InputSamples& samples) {
  std::lock_guard callbacks(state_->callback_mutex);
  if (state_->live_stream == 0 || !state_->playing) return false;
  // Runs with callback_mutex held, and that mutex is not recursive, so the callback must not
  // build, play, pause or destroy a stream.
  state_->on_data(samples);
  return true;
}

bool FakeAudioInput::raise_error(const std::string& description) {
  std::lock_guard callbacks(state_->callback_mutex);
  // Unlike deliver(), this does not ask for `playing`, so an error also reaches a stream that is
  // still paused.
  if (state_->live_stream == 0 || !state_->on_error) return false;
  state_->on_error(description);
  return true;
}

std::size_t FakeAudioInput::streams_built() const {
  std::lock_guard lock(state_->mutex);
  return state_->streams_built;
}

bool FakeAudioInput::stream_playing() const {
  std::lock_guard callbacks(state_->callback_mutex);
  return state_->live_stream != 0 && state_->playing;
}

}  // namespace velka::platform::fake
