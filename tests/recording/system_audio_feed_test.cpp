/*
 * Plays samples on a fake output device and checks what SystemAudioFeed hands to the recorder:
 * silence without a source, a gain of 0.85, resampling, and a bounded backlog. The path runs from
 * the fake world through a started tap in a shared slot to the feed, and play and drain come
 * before the pull that is checked. SampleRing is tested by itself, and the last test follows the
 * samples through the capture callback into a WAV file.
 */
#include "recording/system_audio_feed.h"

#include <gtest/gtest.h>

#include "recording/capture_callback.h"
#include "recording/test_support.h"
#include "system_audio/tap_test_support.h"

namespace velka::recording {
namespace {

using system_audio::SystemAudioTap;

// FakeTaps supplies the device world, the clock, the tap environment and drain that the tests
// below use.
class FeedTest : public ::testing::Test, protected system_audio::testing::FakeTaps {
 protected:
  // A slot holding a started tap on a mono device at `rate`.
  std::shared_ptr<SystemAudioSlot> running_slot(std::uint32_t rate) {
    // The device is added and made the default before the tap starts, so the tap finds something
    // to attach to.
    world.add_device("dev", rate, 1);
    world.set_default("dev");
    auto tap = SystemAudioTap::create(environment());
    // ASSERT_TRUE would not compile here, because it returns void from a function that returns a
    // slot.
    EXPECT_TRUE(tap->start());
    auto slot = std::make_shared<SystemAudioSlot>();
    **slot->lock() = std::move(tap);
    return slot;
  }

  // Neighbouring samples differ by 0.001, so a lost, repeated or shifted sample shows up as a
  // wrong value.
  void play_ramp(std::size_t n, float from = 0.0f) {
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i) samples[i] = from + static_cast<float>(i) / 1000.0f;
    world.play("dev", samples);
    drain();
  }
};

TEST_F(FeedTest, EmptySlotGivesSilence) {
  SystemAudioFeed feed(std::make_shared<SystemAudioSlot>(), 48000);
  // Starts with a stray value to show that pull replaces the contents instead of appending to
  // them.
  std::vector<float> out = {1.0f};
  feed.pull(out, 480);
  EXPECT_EQ(out, std::vector<float>(480, 0.0f));
}

TEST_F(FeedTest, SameRatePassesThroughScaled) {
  SystemAudioFeed feed(running_slot(48000), 48000);
  play_ramp(480);
  std::vector<float> out;
  feed.pull(out, 480);
  ASSERT_EQ(out.size(), 480u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_FLOAT_EQ(out[i], static_cast<float>(i) / 1000.0f * 0.85f) << i;
  }
}

TEST_F(FeedTest, Resamples48kTo44100) {
  SystemAudioFeed feed(running_slot(48000), 44100);
  std::vector<float> out;
  std::size_t produced = 0;
  for (int chunk = 0; chunk < 10; ++chunk) {
    play_ramp(480);
    // Asking for 0 samples still fetches and converts what was played, but takes nothing out, so
    // the growth of the backlog is the output of this chunk.
    feed.pull(out, 0);
    const std::size_t added = feed.backlog() - produced;
    // 480 * 44,100 / 48,000 = 441. One extra sample is allowed for the position carried between
    // chunks.
    EXPECT_TRUE(added == 441 || added == 442) << added;
    produced = feed.backlog();
  }
  // Ten chunks may be off by one sample in total, so the rounding must not add up from chunk to
  // chunk.
  EXPECT_NEAR(static_cast<double>(produced), 4410.0, 1.0);
}

TEST_F(FeedTest, RunsDryIntoSilence) {
  SystemAudioFeed feed(running_slot(48000), 48000);
  play_ramp(100, 0.5f);
  std::vector<float> out;
  feed.pull(out, 480);
  ASSERT_EQ(out.size(), 480u);
  EXPECT_FLOAT_EQ(out[99], (0.5f + 0.099f) * 0.85f);
  // The 100 samples played come first and the remaining 380 are zeros, so a short source does not
  // shorten the output.
  EXPECT_EQ(std::vector<float>(out.begin() + 100, out.end()), std::vector<float>(380, 0.0f));
}

TEST_F(FeedTest, BacklogKeepsTheNewestTwoSeconds) {
  SystemAudioFeed feed(running_slot(8000), 8000);
  for (int burst = 0; burst < 5; ++burst) {
    // The level equals the burst's number, which tells which burst the oldest remaining sample
    // came from.
    world.play("dev", std::vector<float>(4000, static_cast<float>(burst)));
  }
  drain();
  std::vector<float> out;
  feed.pull(out, 1);
  // Two seconds at 8,000 Hz are 16,000 samples, less the one just pulled.
  EXPECT_EQ(feed.backlog(), 16000u - 1);
  EXPECT_FLOAT_EQ(out[0], 1.0f * 0.85f);  // 20,000 played: the first 4,000 were dropped
}

TEST(SampleRing, GrowsPastItsRoomInOrder) {
  SampleRing ring(4);
  for (int i = 0; i < 3; ++i) ring.push_back(static_cast<float>(i));
  // Popping before the growth moves the front, so enlarging the ring has to keep the order from
  // there.
  EXPECT_EQ(ring.pop_front(), 0.0f);
  for (int i = 3; i < 10; ++i) ring.push_back(static_cast<float>(i));
  // Removes 1 and 2, which leaves the seven values 3 to 9.
  ring.drop_front(2);
  ASSERT_EQ(ring.size(), 7u);
  for (int i = 3; i < 10; ++i) EXPECT_EQ(ring.pop_front(), static_cast<float>(i));
}

TEST_F(FeedTest, CallbackMixesTheSystemAudioIntoTheFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "mix.wav";
  auto shared = std::make_shared<SharedRecording>();
  **shared->writer.lock() = std::move(*WavWriter::create(path, 48000));
  shared->active = true;
  // Equals stream_recording_id below, which ties the callback to this take.
  shared->recording_id = 1;
  auto paused = std::make_shared<std::atomic<bool>>(false);
  auto active = std::make_shared<std::atomic<bool>>(true);
  auto slot = running_slot(48000);
  CaptureCallbackState capture(CaptureSetup{
      .pcm = PcmTap(nullptr, paused, active, 48000),
      .far_feed = SystemAudioFeed(slot, 48000),
      .shared = shared,
      .paused = paused,
      .last_voice_ms = std::make_shared<std::atomic<std::uint64_t>>(0),
      .stream_recording_id = 1,
      .channels = 1,
      .sample_rate = 48000,
      .clock = clock,
  });
  // Three system samples for four microphone samples, so the last one is mixed with silence.
  world.play("dev", std::vector<float>(3, 0.4f));
  drain();
  const std::vector<float> mic = {0.5f, 0.9f, 0.5f, 0.5f};
  // The writer is released after this call and before the file is read. Samples are scaled by
  // 32,767 and cut: 0.84 gives 27,524 and 0.5 gives 16,383.
  capture.on_f32(mic);
  (*shared->writer.lock())->reset();
  // 0.5 + 0.4 × 0.85 = 0.84; 0.9 + 0.34 clamps to 1.0; the dry backlog adds nothing.
  EXPECT_EQ(testing::read_wav(path).samples,
            (std::vector<std::int16_t>{27524, 32767, 27524, 16383}));
}

}  // namespace
}  // namespace velka::recording
