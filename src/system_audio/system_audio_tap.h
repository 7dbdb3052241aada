// Loopback capture of the system's audio: a tap runs its own capture thread ("velka-loopback")
// that opens the default playback device, follows changes of the default device and reopens after
// the device went away. Packets are down-mixed to mono f32 into a buffer of the newest 96,000
// samples: on the backend's own thread as they arrive where the backend offers that (the capture
// thread then only wakes when the client reports that the default device may have changed or that
// it was lost), else by the capture thread, which pumps them as they come (it waits for the next
// one, or pauses 10 ms where the device cannot be waited on).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/guarded.h"
#include "platform/loopback_source.h"

namespace velka::system_audio {

inline constexpr std::size_t kLoopbackCapacity = 96'000;

struct LoopbackBuffer {
  std::vector<float> samples;  // mono, oldest first
  std::uint32_t sample_rate = 0;
};

// What taps take from outside; tests put scripted parts in.
struct TapEnvironment {
  // Makes the capture thread's source; empty when this machine has no loopback capture.
  std::function<std::unique_ptr<platform::LoopbackSource>()> make_source;
  std::shared_ptr<const base::Clock> clock;
  std::chrono::milliseconds start_timeout{4000};
  // How long a capture thread whose packets arrive on the backend's thread waits between looks at
  // the default device, unless its client tells it first that the device may have changed or that
  // it was lost: a backstop for a change the backend did not report.
  std::chrono::milliseconds device_check_pause{30000};
};

// The capture thread's stop request and wake-up call.
class CaptureWake {
 public:
  void request_stop();
  void clear_stop();
  bool stop_requested() const { return stop_.load(); }
  void wake();
  // Returns once woken (since the last wait), asked to stop, or after `timeout`.
  void wait(std::chrono::milliseconds timeout);

 private:
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;  // guarded by mutex_
};

// PulseAudio loopback and the real clocks.
TapEnvironment default_tap_environment();

class SystemAudioTap {
 public:
  // A tap that has not started; null when the environment offers no loopback capture.
  static std::unique_ptr<SystemAudioTap> create(TapEnvironment environment);
  ~SystemAudioTap();
  SystemAudioTap(const SystemAudioTap&) = delete;
  SystemAudioTap& operator=(const SystemAudioTap&) = delete;

  // Starts the capture thread and waits for its first open, at most the start timeout.
  std::expected<void, std::string> start();
  // Hands over the samples gathered since the last call with the rate of the newest ones.
  std::pair<std::vector<float>, std::uint32_t> take_samples();
  // The same into `into`, whose room the buffer keeps for the samples to come; answers the rate.
  std::uint32_t take_samples(std::vector<float>& into);
  // The capture thread's last status line.
  std::string status();
  // Asks the capture thread to end and joins it; the buffer is emptied, its rate kept.
  void stop();
  bool started() const { return started_; }

 private:
  explicit SystemAudioTap(TapEnvironment environment);

  TapEnvironment environment_;
  std::shared_ptr<base::Guarded<LoopbackBuffer>> buffer_;
  std::shared_ptr<CaptureWake> wake_;
  std::shared_ptr<base::Guarded<std::string>> status_;
  std::optional<std::thread> thread_;
  bool started_ = false;
};

}  // namespace velka::system_audio
