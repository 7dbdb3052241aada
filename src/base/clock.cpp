/*
 * Implements Clock with the standard steady and system clocks and a real thread sleep, all callers
 * sharing one stateless object.
 */
#include "base/clock.h"

#include <thread>

namespace velka::base {

namespace {

class RealClock final : public Clock {
 public:
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return std::chrono::steady_clock::now();
  }
  std::chrono::system_clock::time_point wall_now() const override {
    return std::chrono::system_clock::now();
  }
  void sleep_for(std::chrono::nanoseconds duration) const override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

std::shared_ptr<Clock> real_clock() {
  // Built on the first call; the language makes this initialisation happen once even when threads
  // race.
  static const auto clock = std::make_shared<RealClock>();
  return clock;
}

}  // namespace velka::base
