// A whole recording through the commands, against the private PulseAudio test server: start
// (with and without system audio), pause, resume, stop, compress to Opus, size, read in chunks,
// clean up.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "commands/command_app.h"
#include "support/pulse_test_support.h"

namespace velka::lib::commands {
namespace {

using namespace std::chrono_literals;

// The parameter is passed to start_recording as captureSystemAudio. Members are destroyed in
// reverse order, so the application goes before the folder with the tones.
class CommandRecording : public ::testing::TestWithParam<bool> {
 protected:
  recording::testing::TempDir tones_;
  velka::testing::CommandApp app_;
};

// An answer other than "ok" records a failure and yields a JSON null instead of a parse exception,
// which is why callers check is_object() before they read fields.
nlohmann::json answer_json(const std::string& answer) {
  EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  return answer.rfind("ok ", 0) == 0 ? nlohmann::json::parse(answer.substr(3)) : nlohmann::json();
}

TEST_P(CommandRecording, StartPauseResumeStopCompressReadAndCleanUp) {
  const bool system_audio = GetParam();
  // Both tones last 20 seconds, far longer than the 2.8 seconds of sleeps in this test, so neither
  // source runs dry during the take.
  velka::testing::Player mic(velka::testing::make_tone(tones_.path(), 440, 20.0), "mic");
  velka::testing::Player speaker(velka::testing::make_tone(tones_.path(), 1000, 20.0), "spk");
  std::this_thread::sleep_for(300ms);

  const std::string start = nlohmann::json{{"captureSystemAudio", system_audio}}.dump();
  ASSERT_EQ(app_.call("start_recording", start), "ok null");
  EXPECT_EQ(app_.call("start_recording", start), "err Already recording");
  const std::string take_path = answer_json(app_.call("recording_take_path"));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(app_.call("pause_recording"), "ok null");
  EXPECT_EQ(app_.call("recording_silence_seconds"), "ok 0.0");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(app_.call("resume_recording"), "ok null");
  std::this_thread::sleep_for(1s);

  const auto wav = answer_json(app_.call("stop_recording"));
  ASSERT_TRUE(wav.is_object());
  const std::string wav_path = wav["filePath"];
  EXPECT_TRUE(std::regex_search(wav_path, std::regex("/recordings/velka_recording_[0-9]+\\.wav$")));
  EXPECT_EQ(wav["sampleRate"], 48000);
  EXPECT_NEAR(wav["durationSec"].get<double>(), 2.0, 0.4);  // the paused half second is left out
  EXPECT_EQ(wav_path, take_path);
  EXPECT_EQ(app_.call("recording_take_path"), "ok null");
  EXPECT_EQ(app_.call("stop_recording"), "err Not recording");

  const auto ogg = answer_json(
      app_.call("compress_recording_file_opus", nlohmann::json{{"path", wav_path}}.dump()));
  ASSERT_TRUE(ogg.is_object());
  const std::string ogg_path = ogg["filePath"];
  // Dropping four characters removes ".wav", so the Opus file must sit beside the WAV under the
  // same base name.
  EXPECT_EQ(ogg_path, wav_path.substr(0, wav_path.size() - 4) + ".ogg");
  EXPECT_EQ(ogg["sampleRate"], 48000);
  // A successful compression removes its source, so from here on the Ogg file is the one to work
  // with.
  EXPECT_FALSE(std::filesystem::exists(wav_path));

  const std::string size_answer =
      app_.call("recording_file_size", nlohmann::json{{"path", ogg_path}}.dump());
  const std::uint64_t size = answer_json(size_answer).get<std::uint64_t>();
  EXPECT_EQ(size, ogg["fileSize"].get<std::uint64_t>());
  EXPECT_EQ(size, std::filesystem::file_size(ogg_path));

  // Chunks of 4096 bytes cover the file exactly, the last one short, then nothing.
  std::uint64_t read = 0;
  // The count read so far is the next offset. A file of 10000 bytes would answer 4096, 4096, 1808
  // and then 0, which ends the loop. The check against size inside the loop also stops it if the
  // command keeps returning data past the end.
  for (;;) {
    const std::string chunk =
        app_.call("read_recording_file_chunk",
                  nlohmann::json{{"path", ogg_path}, {"offset", read}, {"length", 4096}}.dump());
    ASSERT_EQ(chunk.rfind("ok bytes ", 0), 0u) << chunk;
    // The prefix "ok bytes " has nine characters; the count follows it.
    const std::uint64_t n = std::stoull(chunk.substr(9));
    if (n == 0) break;
    read += n;
    ASSERT_LE(read, size);
  }
  EXPECT_EQ(read, size);

  EXPECT_EQ(app_.call("cleanup_recording_file", nlohmann::json{{"path", ogg_path}}.dump()),
            "ok null");
  EXPECT_FALSE(std::filesystem::exists(ogg_path));
}

// Bool() runs the whole sequence twice, with false and with true.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutSystemAudio, CommandRecording, ::testing::Bool());

}  // namespace
}  // namespace velka::lib::commands
