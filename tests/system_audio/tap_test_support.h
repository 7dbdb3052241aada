// Scripted loopback taps for tests: a fake world of playback devices, a clock whose sleeps return
// at once, and waiting for a condition with a real-time bound.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/manual_clock.h"
#include "platform/fake/fake_loopback.h"
#include "system_audio/system_audio_tap.h"

namespace velka::system_audio::testing {

// Polls `condition` for up to five seconds of real time.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return condition();
}

struct FakeTaps {
  FakeTaps() {
    world.add_device("spk", 48000, 2);
    world.set_default("spk");
  }

  TapEnvironment environment() {
    return TapEnvironment{[world = world]() mutable { return world.make_source(); }, clock,
                          std::chrono::milliseconds(2000)};
  }

  // Waits until the capture threads have taken every queued packet and appended it.
  void drain() {
    ASSERT_TRUE(eventually([&] { return world.pending_packets() == 0; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  platform::fake::FakeLoopbackWorld world;
  std::shared_ptr<base::ManualClock> clock = std::make_shared<base::ManualClock>();
};

}  // namespace velka::system_audio::testing
