// A clock for tests: time moves only when the test advances it or when code sleeps, and a sleep
// returns at once after moving the clock (with a short real pause, so waiting threads yield).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "base/clock.h"

namespace velka::base {

class ManualClock final : public Clock {
 public:
  // 2026-01-01 00:00:00 UTC.
  static constexpr std::chrono::seconds kDefaultWall{1'767'225'600};

  explicit ManualClock(std::chrono::nanoseconds wall_since_epoch = kDefaultWall)
      : wall_offset_ns_(wall_since_epoch.count()) {}

  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(elapsed_ns_.load()));
  }
  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(wall_offset_ns_.load() + elapsed_ns_.load())));
  }
  void sleep_for(std::chrono::nanoseconds duration) const override {
    elapsed_ns_ += duration.count();
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

  void advance(std::chrono::nanoseconds duration) { elapsed_ns_ += duration.count(); }
  // Moves the wall clock alone, as when the system clock is set (negative: before the epoch).
  void set_wall(std::chrono::nanoseconds since_epoch) {
    wall_offset_ns_ = since_epoch.count() - elapsed_ns_.load();
  }

 private:
  mutable std::atomic<std::int64_t> elapsed_ns_{0};
  std::atomic<std::int64_t> wall_offset_ns_;
};

}  // namespace velka::base
