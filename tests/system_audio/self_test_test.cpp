/*
 * Runs the system-audio self-test and the permission probe against a fake world of playback
 * devices and checks the flags, figures and messages they answer. The self-test listens by
 * sleeping on its clock, so ListeningClock turns that sleep into the moment when the scripted
 * audio plays. The fixture's playing() puts such a clock into the environment; the tests of a
 * failed start or a missing source use the plain one.
 */
#include "system_audio/self_test.h"

#include <gtest/gtest.h>

#include "system_audio/tap_test_support.h"

namespace velka::system_audio {
namespace {

// A clock whose listening pause plays the scripted audio and lets the capture thread take it.
class ListeningClock final : public base::Clock {
 public:
  ListeningClock(std::shared_ptr<base::ManualClock> inner, std::function<void()> listen)
      : inner_(std::move(inner)), listen_(std::move(listen)) {}
  std::chrono::steady_clock::time_point monotonic_now() const override {
    return inner_->monotonic_now();
  }
  std::chrono::system_clock::time_point wall_now() const override { return inner_->wall_now(); }
  // A sleep of a second or more counts as the listening pause; shorter ones go straight to the
  // inner clock and play nothing.
  void sleep_for(std::chrono::nanoseconds duration) const override {
    if (duration >= std::chrono::seconds(1) && listen_) listen_();
    inner_->sleep_for(duration);
  }

 private:
  std::shared_ptr<base::ManualClock> inner_;
  std::function<void()> listen_;
};

class SelfTest : public ::testing::Test, protected testing::FakeTaps {
 protected:
  TapEnvironment playing(float level, std::size_t frames) {
    TapEnvironment env = environment();
    // The callback holds `this`, so the environment must not outlive the fixture. It drains before
    // returning, so the packets are in the tap's buffer when the self-test goes on to read it.
    env.clock = std::make_shared<ListeningClock>(clock, [this, level, frames] {
      // `spk` is stereo and packets are interleaved, so two floats make one frame.
      if (frames > 0) world.play("spk", std::vector<float>(2 * frames, level));
      drain();
    });
    return env;
  }
};

TEST_F(SelfTest, WorksWhileSomethingPlays) {
  // 86,400 frames are 1.8 s at 48,000 Hz and stay under the tap's limit of 96,000, so none is
  // dropped.
  const auto answer = run_system_audio_self_test(playing(0.5f, 86'400));
  EXPECT_TRUE(answer.available);
  EXPECT_TRUE(answer.started);
  EXPECT_TRUE(answer.permission_granted);
  EXPECT_EQ(answer.frames, 86'400u);
  EXPECT_EQ(answer.sample_rate, 48000u);
  EXPECT_EQ(answer.peak, 0.5f);
  EXPECT_EQ(answer.message,
            "Working — captured 86400 frames @ 48000 Hz, peak 0.500. System audio will be "
            "recorded.");
  EXPECT_EQ(answer.diagnostics, "fake loopback id=spk rate=48000 ch=2 bits=32 float=true");
  EXPECT_EQ(world.open_clients(), 0u);
}

TEST_F(SelfTest, NoFramesWhenNothingPlays) {
  const auto answer = run_system_audio_self_test(playing(0.0f, 0));
  EXPECT_TRUE(answer.started);
  EXPECT_EQ(answer.frames, 0u);
  // The rate stays 0 until a packet has arrived, even though the capture started.
  EXPECT_EQ(answer.sample_rate, 0u);
  EXPECT_EQ(answer.peak, 0.0f);
  EXPECT_EQ(answer.message,
            "No system-audio frames arrived. Play something (a call, YouTube, music) through "
            "your speakers or earphones, then re-test.");
}

TEST_F(SelfTest, SilentBelowTheThreshold) {
  const auto answer = run_system_audio_self_test(playing(0.0004f, 1000));
  EXPECT_EQ(answer.message,
            "Capture is running (1000 frames @ 48000 Hz) but the audio was silent. Make sure "
            "something is actually playing, then re-test.");
  // The limit lies between the two levels: a peak of 0.0004 is silent, 0.0005 already counts as
  // sound.
  EXPECT_EQ(run_system_audio_self_test(playing(0.0005f, 1000)).message.substr(0, 7), "Working");
}

TEST_F(SelfTest, FailedStartIsAnAnswer) {
  world.set_open_error("No playback device (no default sink)");
  const auto answer = run_system_audio_self_test(environment());
  EXPECT_TRUE(answer.available);
  EXPECT_FALSE(answer.started);
  // A failed open doesn't count as a refused permission, yet the probe below answers false,
  // because it needs a capture that starts.
  EXPECT_TRUE(answer.permission_granted);
  EXPECT_EQ(answer.message, "No playback device (no default sink)");
  EXPECT_EQ(answer.diagnostics, "open failed: No playback device (no default sink)");
  EXPECT_FALSE(probe_system_audio_permission(environment()));
}

TEST_F(SelfTest, UnavailableWithoutLoopback) {
  const auto answer = run_system_audio_self_test(TapEnvironment{nullptr, clock});
  EXPECT_FALSE(answer.available);
  EXPECT_FALSE(answer.started);
  EXPECT_TRUE(answer.permission_granted);
  EXPECT_EQ(answer.message, "System-audio capture is not available on this machine.");
  EXPECT_FALSE(probe_system_audio_permission(TapEnvironment{nullptr, clock}));
}

TEST_F(SelfTest, ProbeStartsAndStops) {
  EXPECT_TRUE(probe_system_audio_permission(environment()));
  EXPECT_EQ(world.opens(), 1u);
  EXPECT_EQ(world.open_clients(), 0u);
}

}  // namespace
}  // namespace velka::system_audio
