/*
 * Runs compress_to_m4a on small WAVs in a temporary folder and checks the returned record, the
 * files left behind and the log text on stderr. The converter is an external program: some tests
 * use the default path, where they expect no program, and others pass a shell script written by
 * the fixture. A failed conversion still counts as success for the caller, with the WAV as the
 * result. Errors come back for input that is missing or cannot be read as a WAV.
 */
#include "recording_opus/m4a.h"

#include <gtest/gtest.h>

#include "recording_files/fixtures.h"

namespace velka::recording_opus {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

class M4aTest : public ::testing::Test {
 protected:
  // A stand-in converter that writes `output` to the M4A path (its last argument) and exits.
  fs::path converter(const std::string& output, int exit_code) {
    const fs::path script = dir_ / "convert.sh";
    // The empty loop leaves the last argument in $last. The output text becomes printf's format
    // inside single quotes, so it must hold no quote, percent sign or backslash.
    write_file(script, "#!/bin/sh\nfor last; do :; done\nprintf '" + output +
                           "' > \"$last\"\necho 'converter says no' >&2\nexit " +
                           std::to_string(exit_code) + "\n");
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  TempDir dir_;
};

TEST_F(M4aTest, FallsBackToTheUnchangedWav) {
  const fs::path wav = dir_ / "velka_recording_1.wav";
  write_file(wav, test::tone_wav(22050, 44100));
  testing::internal::CaptureStderr();
  auto result = compress_to_m4a(wav);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Recording] M4A compression failed, using WAV: Failed to run /usr/bin/afconvert: No "
            "such file or directory\n");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->file_path, wav.string());
  // 22050 samples of 2 bytes make 44100 bytes after the 44-byte header, and at 44100 Hz they last
  // 0.5 s.
  EXPECT_EQ(result->file_size, 44u + 44100);
  EXPECT_EQ(result->sample_rate, 44100u);
  EXPECT_DOUBLE_EQ(result->duration_sec, 0.5);
  EXPECT_TRUE(fs::exists(wav));
}

TEST_F(M4aTest, RefusesMissingFilesAndNonWavs) {
  EXPECT_EQ(compress_to_m4a(dir_ / "gone.wav").error(),
            "WAV file not found: " + (dir_ / "gone.wav").string());
  write_file(dir_ / "text.wav", "not a wav");
  EXPECT_EQ(compress_to_m4a(dir_ / "text.wav").error(),
            "Failed to read WAV: Ill-formed WAVE file: no RIFF tag found");
  // A zero rate cannot divide the sample count, so the duration must come out as 0, not infinity
  // or NaN.
  write_file(dir_ / "rate0.wav", test::wav_bytes({.sample_rate = 0}, std::vector<std::uint8_t>(8)));
  testing::internal::CaptureStderr();
  auto zero = compress_to_m4a(dir_ / "rate0.wav");
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(zero) << zero.error();
  EXPECT_EQ(zero->sample_rate, 0u);
  EXPECT_DOUBLE_EQ(zero->duration_sec, 0.0);
}

TEST_F(M4aTest, AConverterThatWorksReplacesTheWav) {
  const fs::path wav = dir_ / "take.wav";
  write_file(wav, test::tone_wav(48000));
  auto result = compress_to_m4a(wav, converter("m4a-bytes", 0));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->file_path, (dir_ / "take.m4a").string());
  // The size is that of the new file, the 9 characters the script wrote, while the duration still
  // describes the WAV.
  EXPECT_EQ(result->file_size, 9u);
  EXPECT_DOUBLE_EQ(result->duration_sec, 1.0);
  EXPECT_FALSE(fs::exists(wav));
}

TEST_F(M4aTest, ConverterFailuresKeepTheWav) {
  const fs::path wav = dir_ / "take.wav";
  write_file(wav, test::tone_wav(4800));
  struct Case {
    std::string output;
    int exit_code;
    std::string reason;
  } cases[] = {
      // The converter's own line break is escaped: the log line stays one line.
      {"partial", 3, "afconvert exited with exit status: 3: converter says no\\n"},
      {"", 0, "afconvert produced an empty file"},
  };
  // One WAV serves both cases because a failed conversion leaves it in place.
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    auto result = compress_to_m4a(wav, converter(c.output, c.exit_code));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[Recording] M4A compression failed, using WAV: " + c.reason + "\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->file_path, wav.string());
    EXPECT_TRUE(fs::exists(wav));
  }
}

}  // namespace
}  // namespace velka::recording_opus
