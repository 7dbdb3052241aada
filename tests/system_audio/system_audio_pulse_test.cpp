// The loopback tap and the self-test against the private PulseAudio test server.
#include <gtest/gtest.h>

#include <thread>

#include "recording/test_support.h"
#include "support/pulse_test_support.h"
#include "system_audio/self_test.h"

namespace velka::system_audio {
namespace {

using namespace std::chrono_literals;
using velka::testing::make_tone;
using velka::testing::Player;
using velka::testing::run_program;

class SystemAudioPulseTest : public ::testing::Test {
 protected:
  // A changed default sink or an added module would outlast the test on the server. The default
  // goes back to `spk` before the extra sink is unloaded.
  void TearDown() override {
    run_program({"pactl", "set-default-sink", "spk"});
    if (!extra_module.empty()) run_program({"pactl", "unload-module", extra_module});
  }

  recording::testing::TempDir dir;
  // Index that pactl printed for a loaded module; empty while there is nothing to unload.
  std::string extra_module;
};

TEST_F(SystemAudioPulseTest, SelfTestWorksWhileATonePlays) {
  Player player(make_tone(dir.path(), 1000, 10.0), "spk");
  const auto answer = run_system_audio_self_test(default_tap_environment());
  EXPECT_TRUE(answer.started);
  EXPECT_EQ(answer.sample_rate, 48000u);
  // The bounds are loose because real time passes here: 40,000 frames are about 0.83 s at 48,000
  // Hz, and 96,000 are two seconds, the most the tap keeps.
  EXPECT_GT(answer.frames, 40'000u);
  EXPECT_LE(answer.frames, 96'000u);
  EXPECT_GT(answer.peak, 0.1f);
  EXPECT_TRUE(answer.message.starts_with("Working — captured ")) << answer.message;
  EXPECT_TRUE(answer.diagnostics.starts_with("pulse loopback id=spk rate=48000 ch=2 bits=32"))
      << answer.diagnostics;
}

TEST_F(SystemAudioPulseTest, SelfTestReportsSilenceWhenNothingPlays) {
  const auto answer = run_system_audio_self_test(default_tap_environment());
  EXPECT_TRUE(answer.started);
  // An idle sink may yield no packets or packets of zeros, and the message differs between the
  // two; either is accepted.
  EXPECT_TRUE(answer.message.starts_with("No system-audio frames arrived.") ||
              answer.message.starts_with("Capture is running ("))
      << answer.message;
  EXPECT_LT(answer.peak, 0.0005f);
}

TEST_F(SystemAudioPulseTest, PermissionProbeStartsTheCapture) {
  EXPECT_TRUE(probe_system_audio_permission(default_tap_environment()));
}

TEST_F(SystemAudioPulseTest, TapFollowsTheDefaultSink) {
  // Rate and channel count differ from `spk`, so the status checked below shows that the new
  // sink's format was taken up.
  const auto module = run_program(
      {"pactl", "load-module", "module-null-sink", "sink_name=spk_c", "rate=44100", "channels=1"});
  ASSERT_TRUE(module);
  // pactl ends the index with a newline, which must not reach the later unload-module argument.
  extra_module = module->substr(0, module->find('\n'));
  auto tap = SystemAudioTap::create(default_tap_environment());
  ASSERT_TRUE(tap->start());
  ASSERT_TRUE(run_program({"pactl", "set-default-sink", "spk_c"}));
  // The capture thread changes devices in its own time, so the status is polled, for about 8 s at
  // most.
  const auto deadline = std::chrono::steady_clock::now() + 8s;
  while (tap->status().find("id=spk_c") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(tap->status(), "pulse loopback id=spk_c rate=44100 ch=1 bits=32 float=true");
  Player player(make_tone(dir.path(), 660, 5.0, 44100), "spk_c");
  std::this_thread::sleep_for(1500ms);
  (void)tap->take_samples();
  // The take before this threw away the start of playback; what is measured is about a second of
  // steady tone.
  std::this_thread::sleep_for(1s);
  const auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 44100u);
  EXPECT_GT(velka::testing::tone_share(samples, 660, 44100), 0.5);
}

}  // namespace
}  // namespace velka::system_audio
