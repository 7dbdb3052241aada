// Takes against the private PulseAudio test server: "mic" feeds the default source, and the
// default sink "spk" is what loopback captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#include "recording/recording_manager.h"
#include "recording/test_support.h"
#include "support/pulse_test_support.h"

namespace velka::recording {
namespace {

using namespace std::chrono_literals;
using velka::testing::make_tone;
using velka::testing::median_tone_share;
using velka::testing::Player;
using velka::testing::run_program;
using velka::testing::tone_breaks;
using velka::testing::tone_share;

std::vector<float> as_float(std::span<const std::int16_t> samples) {
  std::vector<float> out;
  for (const auto s : samples) out.push_back(static_cast<float>(s) / 32768.0f);
  return out;
}

class RecordingAudioTest : public ::testing::Test {
 protected:
  void TearDown() override {
    run_program({"pactl", "set-default-sink", "spk"});
    if (!extra_module.empty()) run_program({"pactl", "unload-module", extra_module});
  }

  std::expected<void, std::string> start(bool system_audio) {
    return manager->start(
        [this](const std::string& name, const std::string&) {
          if (name == "velka:recording:pcm-frame") ++pcm_frames;
        },
        dir.path(), system_audio);
  }

  // The last second of the take's samples.
  std::vector<float> last_second(const recording::RecordingResult& result) {
    const auto wav = testing::read_wav(result.file_path);
    EXPECT_GE(wav.samples.size(), 48000u);
    if (wav.samples.size() < 48000) return {};
    return as_float(std::span(wav.samples).last(48000));
  }

  testing::TempDir dir;
  std::shared_ptr<RecordingManager> manager = RecordingManager::create();
  std::atomic<int> pcm_frames{0};
  std::string extra_module;
};

TEST_F(RecordingAudioTest, TwoSecondsOfTheMicrophone) {
  Player player(make_tone(dir.path(), 440, 10.0), "mic");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(start(false));
  std::this_thread::sleep_for(2s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->sample_rate, 48000u);
  EXPECT_NEAR(result->duration_sec, 2.0, 0.25);
  const auto wav = testing::read_wav(result->file_path);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.sample_rate, 48000u);
  EXPECT_EQ(wav.data_size, 2 * wav.samples.size());
  EXPECT_EQ(result->file_size, 44 + wav.data_size);
  const auto samples = as_float(wav.samples);
  EXPECT_GT(tone_share(samples, 440, 48000), 0.5);
  EXPECT_GE(pcm_frames.load(), 15);
}

TEST_F(RecordingAudioTest, SystemAudioOfTheDefaultSinkIsMixedIn) {
  Player player(make_tone(dir.path(), 1000, 10.0), "spk");
  ASSERT_TRUE(start(true));
  std::this_thread::sleep_for(4s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_GT(median_tone_share(last_second(*result), 1000, 48000), 0.5);
}

TEST_F(RecordingAudioTest, DefaultSinkChangeMidTakeKeepsTheSystemAudio) {
  const auto module = run_program(
      {"pactl", "load-module", "module-null-sink", "sink_name=spk_b", "rate=44100", "channels=2"});
  ASSERT_TRUE(module);
  extra_module = module->substr(0, module->find('\n'));
  Player first(make_tone(dir.path(), 1000, 15.0), "spk");
  Player second(make_tone(dir.path(), 660, 15.0), "spk_b");
  ASSERT_TRUE(start(true));
  std::this_thread::sleep_for(3s);
  ASSERT_TRUE(run_program({"pactl", "set-default-sink", "spk_b"}));
  // The server takes both players along to the new default sink; the first goes back to the old
  // sink and stays there, which the system audio must leave.
  ASSERT_TRUE(pin_to_sink(first, "spk"));
  std::this_thread::sleep_for(6s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  // Measured in stretches: a loaded machine may drop a fragment of the new sink's audio, which
  // the gap tests above hold to account, not this one.
  const auto tail = last_second(*result);
  EXPECT_GT(median_tone_share(tail, 660, 48000), 0.5);
  EXPECT_LT(median_tone_share(tail, 1000, 48000), 0.1);
}

// From the first sample of `frequency` on: the positions where the tone breaks.
std::vector<std::size_t> breaks_after_onset(const std::vector<float>& samples, double frequency) {
  const auto onset = std::ranges::find_if(samples, [](float x) { return std::fabs(x) > 0.01f; });
  const auto from = static_cast<std::size_t>(onset - samples.begin());
  std::vector<std::size_t> breaks = tone_breaks(std::span(samples).subspan(from), frequency, 48000);
  for (auto& at : breaks) at += from;
  return breaks;
}

// At the capture streams' fragment sizes every sample of the microphone's tone reaches the file
// once and in order: no hole, nothing dropped or repeated.
TEST_F(RecordingAudioTest, TheMicrophoneToneRunsWithoutGaps) {
  Player player(make_tone(dir.path(), 440, 10.0), "mic");
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(start(false));
  std::this_thread::sleep_for(3s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  const auto samples = as_float(testing::read_wav(result->file_path).samples);
  ASSERT_GE(samples.size(), 2 * 48000u);
  EXPECT_EQ(breaks_after_onset(samples, 440), std::vector<std::size_t>{});
}

// `samples` without the silence the mix pads in when the system audio arrives after the
// microphone's buffer: every zero sample, as the tone played never holds one.
std::vector<float> without_padding(std::vector<float> samples) {
  std::erase(samples, 0.0f);
  return samples;
}

// With the microphone silent, the mix holds the loopback's samples and the mix's padding only:
// once the padding is cut out, every sample of the system audio's tone is there once and in order.
// The tone is shifted by half a sample so that none of its samples falls on a zero crossing.
TEST_F(RecordingAudioTest, TheSystemAudioToneRunsWithoutGaps) {
  constexpr double kHalfSample = 50.0 * 1000 / 48000;
  Player player(make_tone(dir.path(), 1000, 10.0, 48000, 1, kHalfSample), "spk");
  ASSERT_TRUE(start(true));
  std::this_thread::sleep_for(4s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  const auto samples = without_padding(as_float(testing::read_wav(result->file_path).samples));
  ASSERT_GE(samples.size(), 3 * 48000u);
  EXPECT_EQ(breaks_after_onset(samples, 1000), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace velka::recording
