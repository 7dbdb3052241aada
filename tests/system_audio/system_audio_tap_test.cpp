/*
 * Drives SystemAudioTap over a fake world of playback devices through start, capture, device
 * changes, loss and stop. A capture thread works behind a started tap, so a test plays packets
 * into `world`, calls drain() to let them be appended, and then takes the samples; status changes
 * are awaited with eventually(). The HandedOverTapTest group has the fake deliver packets itself,
 * which makes drain() unnecessary and leaves the capture thread waiting for device events.
 */
#include "system_audio/system_audio_tap.h"

#include <gtest/gtest.h>

#include "system_audio/tap_test_support.h"

namespace velka::system_audio {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// Channel 0 gets `left` and the rest get `right`, so with one channel `right` goes unused:
// interleaved(441, 1, -0.25f, 0.0f) is 441 samples of -0.25.
std::vector<float> interleaved(std::size_t frames, std::uint16_t channels, float left,
                               float right) {
  std::vector<float> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    samples.push_back(left);
    for (std::uint16_t c = 1; c < channels; ++c) samples.push_back(right);
  }
  return samples;
}

class TapTest : public ::testing::Test, protected testing::FakeTaps {
 protected:
  std::unique_ptr<SystemAudioTap> started_tap() {
    auto tap = SystemAudioTap::create(environment());
    EXPECT_NE(tap, nullptr);
    const auto started = tap->start();
    EXPECT_TRUE(started) << started.error();
    return tap;
  }
};

TEST_F(TapTest, WithoutASourceThereIsNoTap) {
  // create() answers null, not an error text, when the environment has no source.
  EXPECT_EQ(SystemAudioTap::create(TapEnvironment{nullptr, clock}), nullptr);
}

TEST_F(TapTest, StartingTwiceOpensOnce) {
  auto tap = started_tap();
  EXPECT_TRUE(tap->start());
  EXPECT_TRUE(tap->started());
  EXPECT_EQ(world.opens(), 1u);
  EXPECT_EQ(tap->status(), "fake loopback id=spk rate=48000 ch=2 bits=32 float=true");
}

TEST_F(TapTest, StoppingANewTapDoesNothing) {
  auto tap = SystemAudioTap::create(environment());
  // No start() came before, so stop() has to return without opening a client or setting a status.
  tap->stop();
  EXPECT_EQ(tap->status(), "");
  EXPECT_EQ(world.opens(), 0u);
}

TEST_F(TapTest, DownMixesToMonoAndHandsTheSamplesOverOnce) {
  auto tap = started_tap();
  // Before the first packet the rate is answered as 0.
  auto [nothing, no_rate] = tap->take_samples();
  EXPECT_TRUE(nothing.empty());
  EXPECT_EQ(no_rate, 0u);
  // A silent packet adds no samples: of 960 frames played, 480 come back, and the first is already
  // the mean of 0.2 and 0.4.
  world.play_silent("spk", 480);
  world.play("spk", interleaved(480, 2, 0.2f, 0.4f));
  drain();
  auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 48000u);
  ASSERT_EQ(samples.size(), 480u);
  EXPECT_FLOAT_EQ(samples[0], 0.3f);
  EXPECT_TRUE(tap->take_samples().first.empty());
}

// The drained vector goes back to the buffer as room for the next packets: each drain answers only
// what arrived since the one before, whatever the vector held.
TEST_F(TapTest, DrainsIntoTheCallersVectorOnlyWhatArrivedSinceTheLastDrain) {
  auto tap = started_tap();
  // These leftovers would show up below if a drain appended to the vector instead of replacing its
  // contents.
  std::vector<float> drained = {9.0f, 9.0f};
  EXPECT_EQ(tap->take_samples(drained), 0u);
  EXPECT_TRUE(drained.empty());
  world.play("spk", interleaved(480, 2, 0.2f, 0.4f));
  drain();
  EXPECT_EQ(tap->take_samples(drained), 48000u);
  ASSERT_EQ(drained.size(), 480u);
  EXPECT_FLOAT_EQ(drained.back(), 0.3f);
  world.play("spk", interleaved(240, 2, -0.5f, -0.5f));
  drain();
  EXPECT_EQ(tap->take_samples(drained), 48000u);
  ASSERT_EQ(drained.size(), 240u);
  EXPECT_FLOAT_EQ(drained.front(), -0.5f);
  // With nothing new the vector comes back empty, but the last known rate is still answered.
  EXPECT_EQ(tap->take_samples(drained), 48000u);
  EXPECT_TRUE(drained.empty());
}

TEST_F(TapTest, KeepsOnlyTheNewest96000Samples) {
  auto tap = started_tap();
  for (int packet = 0; packet < 250; ++packet) {
    // A packet's level is its number, so the first sample left tells which packet is the oldest to
    // survive.
    world.play("spk", interleaved(480, 2, static_cast<float>(packet), static_cast<float>(packet)));
  }
  drain();
  auto [samples, rate] = tap->take_samples();
  ASSERT_EQ(samples.size(), kLoopbackCapacity);
  EXPECT_EQ(samples.front(), 50.0f);  // 120,000 played: the first 24,000 (50 packets) are gone
  EXPECT_EQ(samples.back(), 249.0f);
}

TEST_F(TapTest, StopEmptiesTheBufferAndKeepsTheRate) {
  auto tap = started_tap();
  world.play("spk", interleaved(100, 2, 0.1f, 0.1f));
  drain();
  // The 100 samples are already in the buffer, so the empty take below is the work of stop().
  tap->stop();
  EXPECT_FALSE(tap->started());
  EXPECT_EQ(world.open_clients(), 0u);
  auto [samples, rate] = tap->take_samples();
  EXPECT_TRUE(samples.empty());
  EXPECT_EQ(rate, 48000u);
  // A stopped tap starts again with a fresh thread.
  EXPECT_TRUE(tap->start());
  EXPECT_EQ(world.opens(), 2u);
}

TEST_F(TapTest, FollowsAChangeOfTheDefaultDevice) {
  world.add_device("spk2", 44100, 1);
  auto tap = started_tap();
  // Drained before the switch, so that these 480 samples are in the buffer ahead of the new
  // device's.
  world.play("spk", interleaved(480, 2, 0.5f, 0.5f));
  drain();
  world.set_default("spk2");
  ASSERT_TRUE(eventually([&] { return tap->status().find("id=spk2") != std::string::npos; }));
  EXPECT_EQ(tap->status(), "fake loopback id=spk2 rate=44100 ch=1 bits=32 float=true");
  EXPECT_EQ(world.open_clients(), 1u);  // the old client was dropped
  world.play("spk2", interleaved(441, 1, -0.25f, 0.0f));
  drain();
  auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 44100u);
  // 480 + 441 samples: a switch doesn't clear the buffer, and the one rate answered for the whole
  // batch is the new device's.
  ASSERT_EQ(samples.size(), 921u);
  EXPECT_EQ(samples.front(), 0.5f);  // the old device's samples come first
  EXPECT_EQ(samples.back(), -0.25f);
}

TEST_F(TapTest, KeepsTheOldClientWhenRebindingFails) {
  auto tap = started_tap();
  // No device of this name was added, so opening it fails; the client on `spk` must go on
  // delivering.
  world.set_default("ghost");
  ASSERT_TRUE(eventually([&] { return tap->status().starts_with("rebind failed: "); }));
  EXPECT_EQ(tap->status(), "rebind failed: No playback device (no default device)");
  world.play("spk", interleaved(480, 2, 0.5f, 0.5f));
  drain();
  EXPECT_EQ(tap->take_samples().first.size(), 480u);
}

TEST_F(TapTest, ReopensAfterTheDeviceWentAway) {
  auto tap = started_tap();
  world.remove_device("spk");
  ASSERT_TRUE(eventually([&] { return tap->status().starts_with("reopen failed: "); }));
  // Seeing this message after a failed reopen shows that the thread goes round again instead of
  // giving up, which lets it find the device added later.
  ASSERT_TRUE(
      eventually([&] { return tap->status() == "pump: render device invalidated; reopening"; }));
  world.add_device("spk", 48000, 2);
  ASSERT_TRUE(eventually([&] { return tap->status().starts_with("fake loopback id=spk "); }));
  world.play("spk", interleaved(480, 2, 0.5f, 0.5f));
  drain();
  EXPECT_EQ(tap->take_samples().first.size(), 480u);
  world.remove_device("spk");
  tap->stop();  // returns while the device is gone
  EXPECT_EQ(world.open_clients(), 0u);
}

TEST_F(TapTest, FirstOpenFailureFailsTheStart) {
  world.set_open_error("No playback device (unplugged)");
  auto tap = SystemAudioTap::create(environment());
  const auto started = tap->start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "No playback device (unplugged)");
  EXPECT_EQ(tap->status(), "open failed: No playback device (unplugged)");
  EXPECT_FALSE(tap->started());
}

TEST_F(TapTest, StartGivesUpAfterItsTimeout) {
  // The open takes 300 ms against a limit of 50 ms, so start() gives up while the open is still
  // under way.
  world.set_open_delay(300ms);
  TapEnvironment slow = environment();
  slow.start_timeout = 50ms;
  auto tap = SystemAudioTap::create(slow);
  const auto started = tap->start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(),
            "PulseAudio loopback did not start in time. Check that the PulseAudio or PipeWire "
            "sound server is running.");
  EXPECT_FALSE(tap->started());
  // The late open was dropped by the joined thread.
  EXPECT_EQ(world.open_clients(), 0u);
}

// A backend that hands packets over on its own thread: they reach the buffer as they are played,
// and the capture thread only wakes to look at the default device or when its client is lost.
class HandedOverTapTest : public TapTest {
 protected:
  // Set before a test body makes its tap, so that the client is opened in this mode.
  HandedOverTapTest() { world.set_hands_over(true); }

  // Hides the fixture's started_tap() without arguments, so a test here has to choose the pause
  // between looks at the default device. A pause of an hour rules the timed look out; what the
  // thread then notices must come from a wake-up.
  std::unique_ptr<SystemAudioTap> started_tap(std::chrono::milliseconds device_check_pause) {
    TapEnvironment handed = environment();
    handed.device_check_pause = device_check_pause;
    auto tap = SystemAudioTap::create(handed);
    const auto started = tap->start();
    EXPECT_TRUE(started) << started.error();
    return tap;
  }
};

TEST_F(HandedOverTapTest, PacketsReachTheBufferAsTheyArePlayed) {
  auto tap = started_tap(1h);
  world.play_silent("spk", 480);
  world.play("spk", interleaved(480, 2, 0.2f, 0.4f));
  // No drain() is needed: the packet was appended before play() returned.
  auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 48000u);
  ASSERT_EQ(samples.size(), 480u);
  EXPECT_FLOAT_EQ(samples[0], 0.3f);
  EXPECT_EQ(world.pending_packets(), 0u);
}

TEST_F(HandedOverTapTest, StopWakesTheWaitingCaptureThread) {
  auto tap = started_tap(1h);
  // If stop() didn't wake the thread, joining it could take the whole hour's pause.
  tap->stop();
  EXPECT_FALSE(tap->started());
  EXPECT_EQ(world.open_clients(), 0u);
}

TEST_F(HandedOverTapTest, ALostClientWakesTheCaptureThreadToReopen) {
  auto tap = started_tap(1h);
  world.remove_device("spk");
  // The failed reopen is awaited first, so the device comes back to a thread that has already met
  // its absence.
  ASSERT_TRUE(eventually([&] { return tap->status().starts_with("reopen failed: "); }));
  world.add_device("spk", 48000, 2);
  ASSERT_TRUE(eventually([&] { return tap->status().starts_with("fake loopback id=spk "); }));
  world.play("spk", interleaved(480, 2, 0.5f, 0.5f));
  EXPECT_EQ(tap->take_samples().first.size(), 480u);
  tap->stop();
  EXPECT_EQ(world.open_clients(), 0u);
}

// The client's word that the default device changed is the look: no pause to wait out.
TEST_F(HandedOverTapTest, FollowsAChangeOfTheDefaultDeviceAsTheClientReportsIt) {
  world.add_device("spk2", 44100, 1);
  auto tap = started_tap(1h);
  world.set_default("spk2");
  ASSERT_TRUE(eventually([&] { return tap->status().find("id=spk2") != std::string::npos; }));
  EXPECT_EQ(world.open_clients(), 1u);
  world.play("spk2", interleaved(441, 1, -0.25f, 0.0f));
  auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 44100u);
  // Nothing was played on `spk`, so the 441 samples are all from the new device.
  EXPECT_EQ(samples.size(), 441u);
}

TEST_F(HandedOverTapTest, FollowsAChangeOfTheDefaultDeviceAtEachLook) {
  world.add_device("spk2", 44100, 1);
  // With 10 ms between looks the timed check comes round well within the wait below.
  auto tap = started_tap(10ms);
  world.play("spk", interleaved(480, 2, 0.5f, 0.5f));
  world.set_default("spk2");
  ASSERT_TRUE(eventually([&] { return tap->status().find("id=spk2") != std::string::npos; }));
  EXPECT_EQ(world.open_clients(), 1u);
  world.play("spk2", interleaved(441, 1, -0.25f, 0.0f));
  auto [samples, rate] = tap->take_samples();
  EXPECT_EQ(rate, 44100u);
  // The 480 samples played before the switch needed no drain() to come first; 441 from the new
  // device follow.
  ASSERT_EQ(samples.size(), 921u);
  EXPECT_EQ(samples.front(), 0.5f);
  EXPECT_EQ(samples.back(), -0.25f);
}

}  // namespace
}  // namespace velka::system_audio
