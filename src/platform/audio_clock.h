// The clocks the audio code reads and the pauses it takes, injectable so that timing rules can be
// tested without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace velka::platform {

class AudioClock {
 public:
  virtual ~AudioClock() = default;
  virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) const = 0;
};

// The process's real clocks and sleep.
std::shared_ptr<AudioClock> real_clock();

// Milliseconds since the Unix epoch; 0 for a time before it.
inline std::uint64_t unix_millis(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

// Whole seconds since the Unix epoch; 0 for a time before it.
inline std::uint64_t unix_seconds(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

}  // namespace velka::platform
