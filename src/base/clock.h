// The clocks that time rules read and the pauses they take, injectable so that those rules can be
// tested without waiting (base/manual_clock.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace velka::base {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::steady_clock::time_point monotonic_now() const = 0;
  virtual std::chrono::system_clock::time_point wall_now() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) const = 0;
};

// The process's real clocks and sleep.
std::shared_ptr<Clock> real_clock();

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

}  // namespace velka::base
