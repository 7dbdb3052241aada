#include "recording/wav_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>

#include "recording/take_file.h"
#include "recording/test_support.h"

namespace velka::recording {
namespace {

using testing::read_bytes;
using testing::read_wav;
using testing::TempDir;

std::vector<std::int16_t> ramp(std::size_t n) {
  std::vector<std::int16_t> samples(n);
  std::iota(samples.begin(), samples.end(), std::int16_t{-100});
  return samples;
}

TEST(WavWriter, WritesTheCanonicalHeaderAndSamples) {
  TempDir dir;
  const auto path = dir.path() / "a.wav";
  auto writer = WavWriter::create(path, 44100);
  ASSERT_TRUE(writer) << writer.error();
  const auto samples = ramp(300);
  ASSERT_EQ((*writer)->write(samples), 300u);
  ASSERT_TRUE((*writer)->finalize());

  const auto wav = read_wav(path);
  EXPECT_EQ(wav.riff_size, 36u + 600u);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.sample_rate, 44100u);
  EXPECT_EQ(wav.byte_rate, 88200u);
  EXPECT_EQ(wav.block_align, 2);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.data_size, 600u);
  EXPECT_EQ(wav.file_bytes, 644u);
  EXPECT_EQ(wav.samples, samples);
}

TEST(WavWriter, RefusesToReplaceAnExistingFile) {
  TempDir dir;
  const auto path = dir.path() / "taken.wav";
  std::ofstream(path) << "earlier take";
  EXPECT_FALSE(WavWriter::create(path, 48000));
  EXPECT_EQ(read_bytes(path).size(), std::string("earlier take").size());
}

TEST(WavWriter, KeepsTheHeaderCurrentWhileRecording) {
  TempDir dir;
  const auto path = dir.path() / "live.wav";
  auto writer = WavWriter::create(path, 8000, WavLimits{.header_refresh_samples = 100});
  ASSERT_TRUE(writer);
  ASSERT_EQ((*writer)->write(ramp(250)), 250u);
  // Not finalised: the file on disk already describes the samples up to the last refresh.
  const auto wav = read_wav(path);
  EXPECT_EQ(wav.data_size, 500u);
  EXPECT_EQ(wav.riff_size, 536u);
  EXPECT_EQ(wav.samples, ramp(250));
}

TEST(WavWriter, DefaultRefreshIsTwoSecondsOfAudio) {
  TempDir dir;
  const auto path = dir.path() / "live.wav";
  auto writer = WavWriter::create(path, 1000);
  ASSERT_TRUE(writer);
  ASSERT_EQ((*writer)->write(ramp(1999)), 1999u);
  EXPECT_EQ(read_wav(path).data_size, 0u);
  ASSERT_EQ((*writer)->write(ramp(1)), 1u);
  EXPECT_EQ(read_wav(path).data_size, 4000u);
}

TEST(WavWriter, LargestDataSizeKeepsTheRiffSizeWithin32Bits) {
  EXPECT_EQ(kMaxWavDataBytes, 0xFFFFFFDAull);
  EXPECT_LE(36 + kMaxWavDataBytes, 0xFFFFFFFFull);
  EXPECT_EQ(kMaxWavDataBytes % 2, 0u);
}

TEST(WavWriter, StopsAtTheSizeLimitWithAFinishedHeader) {
  TempDir dir;
  const auto path = dir.path() / "full.wav";
  auto writer = WavWriter::create(path, 48000, WavLimits{.max_data_bytes = 1000});
  ASSERT_TRUE(writer);
  EXPECT_EQ((*writer)->write(ramp(400)), 400u);
  EXPECT_FALSE((*writer)->full());
  EXPECT_EQ((*writer)->write(ramp(400)), 100u);
  EXPECT_TRUE((*writer)->full());
  // Finalised at the limit already: sizes on disk before any finalize call.
  auto wav = read_wav(path);
  EXPECT_EQ(wav.data_size, 1000u);
  EXPECT_EQ(wav.riff_size, 1036u);
  EXPECT_EQ((*writer)->write(ramp(10)), 0u);
  EXPECT_TRUE((*writer)->finalize());
  wav = read_wav(path);
  EXPECT_EQ(wav.file_bytes, 1044u);
  EXPECT_EQ(wav.samples.size(), 500u);
}

TEST(WavWriter, DestructionFinalises) {
  TempDir dir;
  const auto path = dir.path() / "dropped.wav";
  {
    auto writer = WavWriter::create(path, 16000);
    ASSERT_TRUE(writer);
    ASSERT_EQ((*writer)->write(ramp(10)), 10u);
  }
  EXPECT_EQ(read_wav(path).data_size, 20u);
}

struct RateRewriteCase {
  std::uint16_t block_align;
  std::uint32_t rate;
  std::uint32_t expected_byte_rate;
};

class RewriteWavRate : public ::testing::TestWithParam<RateRewriteCase> {};

TEST_P(RewriteWavRate, WritesRateAndByteRateFromTheBlockAlign) {
  TempDir dir;
  const auto path = dir.path() / "r.wav";
  {
    auto writer = WavWriter::create(path, 44100);
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->finalize());
  }
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(32);
    const char align[2] = {static_cast<char>(GetParam().block_align & 0xFF),
                           static_cast<char>(GetParam().block_align >> 8)};
    file.write(align, 2);
  }
  ASSERT_TRUE(rewrite_wav_rate(path, GetParam().rate));
  const auto wav = read_wav(path);
  EXPECT_EQ(wav.sample_rate, GetParam().rate);
  EXPECT_EQ(wav.byte_rate, GetParam().expected_byte_rate);
  EXPECT_EQ(wav.block_align, GetParam().block_align);
}

INSTANTIATE_TEST_SUITE_P(Cases, RewriteWavRate,
                         ::testing::Values(RateRewriteCase{2, 48000, 96000},
                                           RateRewriteCase{0, 48000, 48000},
                                           RateRewriteCase{4, 22050, 88200},
                                           RateRewriteCase{0xFFFF, 0x10000, 0xFFFF0000}));

TEST(RewriteWavRateFailures, NameTheFailedStep) {
  TempDir dir;
  auto missing = rewrite_wav_rate(dir.path() / "missing.wav", 48000);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "open: No such file or directory");

  const auto short_file = dir.path() / "short.wav";
  std::ofstream(short_file) << "RIFF";
  auto truncated = rewrite_wav_rate(short_file, 48000);
  ASSERT_FALSE(truncated);
  EXPECT_TRUE(truncated.error().starts_with("read block_align: ")) << truncated.error();
}

TEST(TakeFile, NamesTheTakeAfterTheArmingSecond) {
  TempDir dir;
  auto take = create_take_file(dir.path(), 1'767'225'600, 48000, {});
  ASSERT_TRUE(take) << take.error();
  EXPECT_EQ(take->path, dir.path() / "velka_recording_1767225600.wav");
}

TEST(TakeFile, TwoTakesInOneSecondGetTwoFiles) {
  TempDir dir;
  auto first = create_take_file(dir.path(), 42, 48000, {});
  ASSERT_TRUE(first);
  ASSERT_EQ(first->writer->write(ramp(10)), 10u);
  ASSERT_TRUE(first->writer->finalize());
  auto second = create_take_file(dir.path(), 42, 48000, {});
  auto third = create_take_file(dir.path(), 42, 48000, {});
  ASSERT_TRUE(second);
  ASSERT_TRUE(third);
  EXPECT_EQ(second->path, dir.path() / "velka_recording_42_2.wav");
  EXPECT_EQ(third->path, dir.path() / "velka_recording_42_3.wav");
  EXPECT_EQ(read_wav(first->path).samples, ramp(10));
}

TEST(TakeFile, ReportsTheSystemErrorOfAnUnusableFolder) {
  TempDir dir;
  auto take = create_take_file(dir.path() / "missing", 1, 48000, {});
  ASSERT_FALSE(take);
  EXPECT_EQ(take.error(), "No such file or directory");
}

}  // namespace
}  // namespace velka::recording
