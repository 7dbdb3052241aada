/*
 * Pushes small sample blocks through a CaptureCallbackState and checks what reaches the WAV file,
 * the PCM tap, the microphone level guard and the last-voice time. The fixture opens a real writer
 * inside the shared recording and marks it active under the same id as the stream, so blocks are
 * accepted until a test changes one of those. finish() closes the writer and reads the file back,
 * so it comes last in a test.
 */
#include "recording/capture_callback.h"

#include <gtest/gtest.h>

#include "base/manual_clock.h"
#include "recording/test_support.h"

namespace velka::recording {
namespace {

using base::ManualClock;
using testing::read_wav;
using testing::TempDir;

class CaptureCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto writer = WavWriter::create(path, 48000);
    ASSERT_TRUE(writer);
    **shared->writer.lock() = std::move(*writer);
    shared->active = true;
    // Must equal the stream_recording_id given in state(), or each block would be ignored as
    // belonging to another take.
    shared->recording_id = 7;
  }

  // Without a far feed the mix holds the microphone alone, which lets the tests predict the
  // written samples exactly.
  CaptureCallbackState state(std::uint32_t channels) {
    return CaptureCallbackState(CaptureSetup{
        .pcm = PcmTap([this](const std::string&, const std::string&) { ++events; }, paused, active,
                      48000),
        .far_feed = std::nullopt,
        .shared = shared,
        .paused = paused,
        .last_voice_ms = last_voice_ms,
        .stream_recording_id = 7,
        .channels = channels,
        .sample_rate = 48000,
        .clock = clock,
    });
  }

  std::vector<std::int16_t> finish() {
    // The writer is destroyed before the file is read, so that the file is complete. The lock can
    // come back empty, in which case there is nothing to close.
    if (auto writer = shared->writer.lock()) (*writer)->reset();
    return read_wav(path).samples;
  }

  TempDir dir;
  std::filesystem::path path = dir.path() / "take.wav";
  std::shared_ptr<SharedRecording> shared = std::make_shared<SharedRecording>();
  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> active = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<std::atomic<std::uint64_t>> last_voice_ms =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  int events = 0;
};

TEST_F(CaptureCallbackTest, StereoUsesTheFirstChannelOnly) {
  auto capture = state(2);
  // Samples are scaled by 32767 and truncated towards zero: 0.001 gives 32.8, so 32, and -0.002
  // gives -65.5, so -65. Any trace of the second channel's 0.5 would stand out.
  const std::vector<float> stereo = {0.001f, 0.5f, -0.002f, 0.5f, 0.003f, 0.5f};
  capture.on_f32(stereo);
  EXPECT_EQ(shared->samples_written, 3u);
  EXPECT_EQ(finish(), (std::vector<std::int16_t>{32, -65, 98}));
}

TEST_F(CaptureCallbackTest, ConvertsI16AndU16ToFloatScale) {
  auto capture = state(1);
  const std::vector<std::int16_t> i16 = {-32768, 0, 100};
  capture.on_i16(i16);
  // Unsigned samples are centred on 32768, so 32868 means 100 / 32768. Times 32767 that is 99.997,
  // truncated to 99, the same as for the signed value 100.
  const std::vector<std::uint16_t> u16 = {32768, 0, 32868};
  capture.on_u16(u16);
  // -1.0 is written as -32767: the 16-bit value -32768 never occurs.
  EXPECT_EQ(finish(), (std::vector<std::int16_t>{-32767, 0, 99, 0, -32767, 99}));
}

TEST_F(CaptureCallbackTest, FullScaleMixIsClampedAndSymmetric) {
  auto capture = state(1);
  const std::vector<float> block = {1.0f, -1.0f, 1.5f, -3.0f};
  capture.on_f32(block);
  EXPECT_EQ(finish(), (std::vector<std::int16_t>{32767, -32767, 32767, -32767}));
}

TEST_F(CaptureCallbackTest, PausedOrStaleTakesTouchNothing) {
  auto capture = state(1);
  const std::vector<float> loud(480, 0.5f);
  // Pause, a foreign recording id and an inactive recording are tried one at a time, each undone
  // before the next, so that every check has to hold by itself.
  paused->store(true);
  capture.on_f32(loud);
  paused->store(false);
  shared->recording_id = 8;
  capture.on_f32(loud);
  shared->recording_id = 7;
  shared->active = false;
  capture.on_f32(loud);
  EXPECT_EQ(shared->samples_written, 0u);
  EXPECT_EQ(last_voice_ms->load(), 0u);
  EXPECT_EQ(capture.mic_guard().envelope(), LevelGuard::kEnvelopeFloor);
  EXPECT_EQ(capture.pcm().pending(), 0u);
}

TEST_F(CaptureCallbackTest, SignalSetsTheLastVoiceTime) {
  auto capture = state(1);
  // Too faint to count as voice, yet it still goes to the tap: both blocks together leave 2 * 480
  // / 3 = 320 samples pending.
  capture.on_f32(std::vector<float>(480, 0.001f));
  EXPECT_EQ(last_voice_ms->load(), 0u);
  clock->advance(std::chrono::milliseconds(1500));
  capture.on_f32(std::vector<float>(480, 0.2f));
  // The large number is the manual clock's starting time in milliseconds, to which the advance of
  // 1500 is added.
  EXPECT_EQ(last_voice_ms->load(), 1'767'225'600'000u + 1500u);
  EXPECT_EQ(capture.pcm().pending(), 320u);
}

TEST_F(CaptureCallbackTest, FewerSamplesThanChannelsWritesNothing) {
  // Two samples at four channels make no complete frame, so there is nothing to write or feed.
  auto capture = state(4);
  const std::vector<float> partial = {0.3f, 0.3f};
  capture.on_f32(partial);
  EXPECT_EQ(shared->samples_written, 0u);
  EXPECT_EQ(capture.pcm().pending(), 0u);
  // The microphone guard still saw the one sample.
  EXPECT_EQ(capture.mic_guard().envelope(), 0.3f);
}

TEST_F(CaptureCallbackTest, TrailingPartialFrameStillFeedsTheGuardButNotTheMix) {
  auto capture = state(2);
  // Five samples in two channels are two whole frames and a lone first-channel value. The guard
  // sees 0.1, 0.2 and 0.4, so its envelope ends at 0.4, while two samples are written.
  const std::vector<float> block = {0.1f, 0.0f, 0.2f, 0.0f, 0.4f};
  capture.on_f32(block);
  EXPECT_EQ(shared->samples_written, 2u);
  EXPECT_EQ(capture.mic_guard().envelope(), 0.4f);
}

TEST_F(CaptureCallbackTest, BrokenWriterLockSkipsWritingButServesTheFeed) {
  try {
    // Leaving the scope through an exception while holding the lock is what marks it broken.
    auto writer = shared->writer.lock();
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_TRUE(shared->writer.broken());
  auto capture = state(1);
  capture.on_f32(std::vector<float>(480, 0.2f));
  EXPECT_EQ(shared->samples_written, 0u);
  EXPECT_NE(last_voice_ms->load(), 0u);
  // 480 samples at 48 kHz become 160 in the tap, even though none could be written.
  EXPECT_EQ(capture.pcm().pending(), 160u);
}

}  // namespace
}  // namespace velka::recording
