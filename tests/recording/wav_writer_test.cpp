/*
 * Writes ramps of samples through a WAV writer into a temporary folder and reads the file back
 * from disk, often while the writer is still open, to pin down what a reader finds at each moment.
 * Three things move data or sizes to disk here: a header refresh counted in samples, a flush
 * counted in waiting time, and finalising, whether by call, by size limit or by destruction. Tests
 * about waiting pass in a manual clock, so their times are exact. The last tests patch the rate of
 * a finished file and check how takes are named.
 */
#include "recording/wav_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <numeric>

#include "base/manual_clock.h"
#include "recording/take_file.h"
#include "recording/test_support.h"
#include "recording/wav.h"

namespace velka::recording {
namespace {

using testing::read_bytes;
using testing::read_wav;
using testing::TempDir;
using namespace std::chrono_literals;

// Starts at -100 so that short ramps hold negative and positive samples: ramp(300) runs from -100
// to 199. Up to 32868 values fit, the last being 32767.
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
  // The RIFF size leaves out the first 8 bytes of the file: 300 samples are 600 bytes, the file is
  // 644, and 644 - 8 = 636.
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
  // An existing file makes create fail, and the 12 bytes already there must survive the attempt.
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
  // One write of 250 samples passes the 100-sample mark twice, yet the header covers the whole
  // write, 250 * 2 = 500 bytes, and not just the first 200 samples.
  EXPECT_EQ(wav.data_size, 500u);
  EXPECT_EQ(wav.riff_size, 536u);
  EXPECT_EQ(wav.samples, ramp(250));
}

TEST(WavWriter, DefaultRefreshIsTwoSecondsOfAudio) {
  TempDir dir;
  const auto path = dir.path() / "live.wav";
  auto writer = WavWriter::create(path, 1000);
  ASSERT_TRUE(writer);
  // At 1000 samples a second two seconds are 2000 samples. After 1999 the header still declares no
  // data; one more sample brings it to 2000 * 2 = 4000 bytes.
  ASSERT_EQ((*writer)->write(ramp(1999)), 1999u);
  EXPECT_EQ(read_wav(path).data_size, 0u);
  ASSERT_EQ((*writer)->write(ramp(1)), 1u);
  EXPECT_EQ(read_wav(path).data_size, 4000u);
}

// Capture buffers of 50 ms arrive one after the other; every buffered sample reaches the file once
// it has waited the flush interval (100 ms), counted from the oldest sample in the buffer.
TEST(WavWriter, BufferedSamplesReachTheFileOnceTheyWaitedTheFlushInterval) {
  TempDir dir;
  const auto path = dir.path() / "live.wav";
  // Shared with the writer, so time passes for it only when the test advances the clock.
  auto clock = std::make_shared<base::ManualClock>();
  auto writer = WavWriter::create(path, 48000, {}, clock);
  ASSERT_TRUE(writer);
  constexpr std::size_t kBlock = 2400;  // 50 ms
  // Blocks on disk after the write at 0, 50, 100, ... ms.
  const std::vector<std::size_t> blocks_on_disk = {0, 0, 3, 3, 3, 6, 6, 6, 9};
  // The block written at 0 ms has waited 100 ms at step 2, and that flush also takes the block
  // just written, hence 3. The next buffer starts at 150 ms and is flushed at 250 ms, which gives
  // 6, and the one after that at 400 ms, which gives 9.
  for (std::size_t step = 0; step < blocks_on_disk.size(); ++step) {
    if (step > 0) clock->advance(50ms);
    ASSERT_EQ((*writer)->write(ramp(kBlock)), kBlock);
    // The subtraction is unsigned and relies on the header being on disk from the start, even
    // while no block is.
    const auto on_disk = read_bytes(path).size() - kWavHeaderBytes;
    EXPECT_EQ(on_disk, blocks_on_disk[step] * kBlock * 2)
        << "after the write at " << step * 50 << " ms";
    // The header's sizes trail the samples until the refresh: the WAV reader counts the samples
    // the file holds, as it does for a take whose process was killed.
    const auto header = read_wav_header(path);
    ASSERT_TRUE(header) << header.error();
    EXPECT_EQ(header->sample_count, blocks_on_disk[step] * kBlock);
  }
}

TEST(WavWriter, IdleTimeBeforeAWriteDoesNotCountAsWaiting) {
  TempDir dir;
  const auto path = dir.path() / "paused.wav";
  auto clock = std::make_shared<base::ManualClock>();
  auto writer = WavWriter::create(path, 8000, {}, clock);
  ASSERT_TRUE(writer);
  clock->advance(5s);  // nothing buffered: a take that is paused writes nothing
  ASSERT_EQ((*writer)->write(ramp(80)), 80u);
  EXPECT_EQ(read_bytes(path).size(), kWavHeaderBytes);
  // The wait runs from the first buffered sample at 5 s, so 99 ms is still too short. One more
  // millisecond makes it 100, and all three writes of 80 samples, 160 bytes each, land together.
  clock->advance(99ms);
  ASSERT_EQ((*writer)->write(ramp(80)), 80u);
  EXPECT_EQ(read_bytes(path).size(), kWavHeaderBytes);
  clock->advance(1ms);
  ASSERT_EQ((*writer)->write(ramp(80)), 80u);
  EXPECT_EQ(read_bytes(path).size(), kWavHeaderBytes + 3 * 160);
}

// A flush made because of the time fails like any other write (a file-size limit stands in for a
// full disk): the write answers the failure, later calls and finalize answer it again.
TEST(WavWriter, ATimedFlushThatFailsAnswersItsFailure) {
  TempDir dir;
  const auto path = dir.path() / "full-disk.wav";
  // The size limit and the ignored signal apply to a whole process, so they are set in a child. It
  // reports through its exit status: 0 for the expected answers, 1 for others, 2 if no writer
  // could be made. Leaving by _exit runs no destructors, so the child neither finalises the writer
  // that way nor cleans up its copy of `dir`.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with "File too large".
    std::signal(SIGXFSZ, SIG_IGN);
    auto clock = std::make_shared<base::ManualClock>();
    auto writer = WavWriter::create(path, 8000, {}, clock);
    if (!writer) ::_exit(2);
    // Set after create, leaving room for 100 bytes of samples. The first write of 200 bytes only
    // fills the buffer and succeeds; the flush 100 ms later has 400 bytes to place and runs into
    // the limit.
    const rlimit limit{kWavHeaderBytes + 100, kWavHeaderBytes + 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool buffered = (*writer)->write(ramp(100)) == 100u;
    clock->advance(100ms);
    const auto flushed = (*writer)->write(ramp(100));
    const auto later = (*writer)->write(ramp(1));
    const auto finalized = (*writer)->finalize();
    const bool ok = buffered && !flushed && flushed.error() == "File too large" && !later &&
                    later.error() == "File too large" && !finalized &&
                    finalized.error() == "File too large";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read, so this comes before WEXITSTATUS.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // What reached the disk is described by the header.
  const auto wav = read_wav(path);
  // The flush got 100 bytes out before it failed, and the header counts those 50 samples rather
  // than none or all 200.
  EXPECT_EQ(wav.data_size, 100u);
  EXPECT_EQ(wav.file_bytes, kWavHeaderBytes + 100);
}

TEST(WavWriter, LargestDataSizeKeepsTheRiffSizeWithin32Bits) {
  EXPECT_EQ(kMaxWavDataBytes, 0xFFFFFFDAull);
  // 0xFFFFFFDA + 36 is 0xFFFFFFFE. The next even size, 0xFFFFFFDC, would give 0x100000000 and no
  // longer fit the 32-bit field.
  EXPECT_LE(36 + kMaxWavDataBytes, 0xFFFFFFFFull);
  EXPECT_EQ(kMaxWavDataBytes % 2, 0u);
}

TEST(WavWriter, StopsAtTheSizeLimitWithAFinishedHeader) {
  TempDir dir;
  const auto path = dir.path() / "full.wav";
  auto writer = WavWriter::create(path, 48000, WavLimits{.max_data_bytes = 1000});
  ASSERT_TRUE(writer);
  // The limit of 1000 bytes is 500 samples. The first 400 fit, and of the next 400 only 100 are
  // taken, which the returned count tells the caller.
  EXPECT_EQ((*writer)->write(ramp(400)), 400u);
  EXPECT_FALSE((*writer)->full());
  EXPECT_EQ((*writer)->write(ramp(400)), 100u);
  EXPECT_TRUE((*writer)->full());
  // Finalised at the limit already: sizes on disk before any finalize call.
  auto wav = read_wav(path);
  EXPECT_EQ(wav.data_size, 1000u);
  EXPECT_EQ(wav.riff_size, 1036u);
  // A full writer answers 0 samples, not an error, and a later finalize still succeeds.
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
    // The inner scope ends the writer's life before the file is read. Ten samples are far below
    // the refresh mark, so the 20 bytes in the header come from the destructor.
    auto writer = WavWriter::create(path, 16000);
    ASSERT_TRUE(writer);
    ASSERT_EQ((*writer)->write(ramp(10)), 10u);
  }
  EXPECT_EQ(read_wav(path).data_size, 20u);
}

// The byte rate is the rate times the block align, with an align of 0 counted as 1: {0, 48000}
// gives 48000. The largest case, 0xFFFF * 0x10000 = 0xFFFF0000, still fits 32 bits.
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
    // Opening for both reading and writing keeps the existing content; output alone would empty
    // the file. Offset 32 is where read_wav finds the block align, low byte first.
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
  // Four bytes are enough to open the file but end long before the block align at offset 32, so
  // the error names the read and not the open.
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
  // The second take has had nothing written to it and its writer is still open, yet its name is
  // already taken, so the third gets the next number. Numbering starts at 2 because the first file
  // has no suffix.
  auto third = create_take_file(dir.path(), 42, 48000, {});
  ASSERT_TRUE(second);
  ASSERT_TRUE(third);
  EXPECT_EQ(second->path, dir.path() / "velka_recording_42_2.wav");
  EXPECT_EQ(third->path, dir.path() / "velka_recording_42_3.wav");
  EXPECT_EQ(read_wav(first->path).samples, ramp(10));
}

TEST(TakeFile, ReportsTheSystemErrorOfAnUnusableFolder) {
  TempDir dir;
  // The folder is not created on the caller's behalf, and the system's message arrives without a
  // prefix naming the step, unlike the errors of rewrite_wav_rate.
  auto take = create_take_file(dir.path() / "missing", 1, 48000, {});
  ASSERT_FALSE(take);
  EXPECT_EQ(take.error(), "No such file or directory");
}

}  // namespace
}  // namespace velka::recording
