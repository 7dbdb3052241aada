/*
 * Records from the default source of a running PulseAudio server and checks format, delivery,
 * pausing and the end of callbacks. A test asks make_audio_input for the default device and builds
 * a stream from it, which delivers nothing until play is called. Samples arrive through a callback
 * into a Received buffer that the test reads at the same time, so both sides go through its mutex.
 * The last test points the client at a socket that does not exist.
 */
#include "platform/pulse/pulse_audio_input.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "recording/test_support.h"
#include "support/pulse_test_support.h"

namespace velka::platform::pulse {
namespace {

using namespace std::chrono_literals;

struct Received {
  std::mutex mutex;
  std::vector<float> samples;
  // Takes the mutex itself, so it must not be called by a thread that already holds it.
  std::size_t count() {
    std::lock_guard lock(mutex);
    return samples.size();
  }
};

// The callback holds its own shared_ptr, so the buffer lives as long as the callback does, even if
// the test lets go first.
DataCallback collect_into(std::shared_ptr<Received> received) {
  return [received](const InputSamples& samples) {
    std::lock_guard lock(received->mutex);
    if (const auto* i16 = std::get_if<std::span<const std::int16_t>>(&samples)) {
      // Scales 16-bit samples to the range of the float ones: -32768 becomes -1.0 and 16384
      // becomes 0.5.
      for (const auto s : *i16) received->samples.push_back(static_cast<float>(s) / 32768.0f);
    } else if (const auto* f32 = std::get_if<std::span<const float>>(&samples)) {
      received->samples.insert(received->samples.end(), f32->begin(), f32->end());
    }
  };
}

class PulseAudioInputTest : public ::testing::Test {
 protected:
  recording::testing::TempDir dir;
};

TEST_F(PulseAudioInputTest, DefaultSourceConfiguration) {
  auto device = make_audio_input()->default_input_device();
  ASSERT_NE(device, nullptr);
  const auto config = device->default_config();
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->sample_rate, 48000u);
  EXPECT_EQ(config->channels, 1);
  EXPECT_EQ(config->format, SampleFormat::kI16);
}

TEST_F(PulseAudioInputTest, StreamDeliversWhatPlaysIntoTheMicrophoneUntilPaused) {
  auto device = make_audio_input()->default_input_device();
  ASSERT_NE(device, nullptr);
  const auto config = device->default_config();
  ASSERT_TRUE(config);
  auto received = std::make_shared<Received>();
  auto stream = device->build_stream(*config, collect_into(received), nullptr);
  ASSERT_TRUE(stream) << stream.error();
  // Gives a stream that started by itself time to deliver something; checked at once, the count
  // would be 0 either way.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(received->count(), 0u) << "a stream is built paused";

  const auto tone = velka::testing::make_tone(dir.path(), 440, 5.0);
  velka::testing::Player player(tone, "mic");
  ASSERT_TRUE((*stream)->play());
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE((*stream)->pause());
  // Lets a callback already under way at the pause finish, so that the count taken next is final.
  std::this_thread::sleep_for(100ms);
  const std::size_t at_pause = received->count();
  // 1.5 s of mono at 48000 Hz is 72000 samples. Asking for one second leaves half a second for the
  // start of playback and capture.
  EXPECT_GE(at_pause, 48000u);
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(received->count(), at_pause);

  // Held to the end of the test because last_second points into the vector, which another append
  // could move.
  std::lock_guard guard(received->mutex);
  const std::span<const float> last_second(received->samples.end() - 48000,
                                           received->samples.end());
  EXPECT_GT(velka::testing::tone_share(last_second, 440, 48000), 0.5);
}

TEST_F(PulseAudioInputTest, FloatStreamsAreServedToo) {
  auto device = make_audio_input()->default_input_device();
  ASSERT_NE(device, nullptr);
  auto received = std::make_shared<Received>();
  auto stream = device->build_stream(InputConfig{44100, 2, SampleFormat::kF32},
                                     collect_into(received), nullptr);
  ASSERT_TRUE(stream) << stream.error();
  ASSERT_TRUE((*stream)->play());
  std::this_thread::sleep_for(500ms);
  // Destroys the stream while received lives on, so a late callback would show up as a higher
  // count.
  stream->reset();
  const std::size_t after_drop = received->count();
  EXPECT_GT(after_drop, 0u);
  // Two channels interleaved: only whole frames may arrive, so the count is even.
  EXPECT_EQ(after_drop % 2, 0u);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(received->count(), after_drop) << "callbacks end with the stream";
}

TEST_F(PulseAudioInputTest, U16IsRefusedByTheServer) {
  auto device = make_audio_input()->default_input_device();
  ASSERT_NE(device, nullptr);
  // No callbacks are needed, since the stream must fail to build.
  auto stream = device->build_stream(InputConfig{48000, 1, SampleFormat::kU16}, nullptr, nullptr);
  ASSERT_FALSE(stream);
  EXPECT_EQ(stream.error(), "sample format U16 is not offered by the sound server");
}

TEST(PulseAudioInputWithoutServer, HasNoDevice) {
  const char* saved = std::getenv("PULSE_SERVER");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string previous = saved ? saved : "";
  setenv("PULSE_SERVER", "unix:/nonexistent/velka-test/native", 1);
  auto device = make_audio_input()->default_input_device();
  if (saved) setenv("PULSE_SERVER", previous.c_str(), 1);
  EXPECT_EQ(device, nullptr);
}

}  // namespace
}  // namespace velka::platform::pulse
