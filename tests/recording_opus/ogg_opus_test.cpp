/*
 * Checks the path from a mono 16-bit WAV to an Ogg Opus file, first in its parts (header packets,
 * resampling to 48 kHz, encoding of one frame) and then as a whole through wav_to_ogg_opus.
 * Whole-file tests write a WAV into a temporary folder, convert it and read the pages back with
 * libogg or the ffmpeg tools. Audio is cut into frames of 2880 samples, the last one padded, so
 * the expected granules are multiples of 2880. Success deletes the WAV and failure keeps it, which
 * is why each conversion needs a freshly written input.
 */
#include "recording_opus/ogg_opus.h"

#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/plugins/spawn.h"
#include "recording_files/fixtures.h"
#include "recording_opus/resample.h"

namespace velka::recording_opus {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_file;

// What the tests compare of one page. The granule counts 48 kHz samples up to the end of the last
// packet that finishes on the page, padding included.
struct Page {
  std::int64_t granule;
  bool first;
  bool last;
  int packets_ending;
  std::uint32_t serial;
};

// The pages of an Ogg file, read with libogg (which checks every page's CRC).
std::vector<Page> read_pages(const fs::path& path) {
  const auto bytes = test::read_file(path);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  // The whole file goes into one buffer, so the loop below never has to feed in more data.
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
  std::vector<Page> pages;
  ogg_page page;
  // Anything but 1 ends the loop, so a page with a bad CRC cuts the list short and shows up as a
  // wrong page count or a wrong last granule.
  while (ogg_sync_pageout(&sync, &page) == 1) {
    pages.push_back({ogg_page_granulepos(&page), ogg_page_bos(&page) != 0, ogg_page_eos(&page) != 0,
                     ogg_page_packets(&page),
                     static_cast<std::uint32_t>(ogg_page_serialno(&page))});
  }
  ogg_sync_clear(&sync);
  return pages;
}

// The file must hold at least 28 + count bytes. The fixed offset works because the 19-byte head
// packet is shorter than 255 bytes and so needs a single lacing value.
std::vector<std::uint8_t> first_packet_bytes(const fs::path& path, std::size_t count) {
  const auto bytes = test::read_file(path);
  // Page 0: 27-byte header, one lacing value, then the packet.
  return {bytes.begin() + 28, bytes.begin() + 28 + static_cast<std::ptrdiff_t>(count)};
}

TEST(OpusHeaders, HeadAndTagsPackets) {
  // Numbers are little-endian: 0x38 0x01 is 312, the pre-skip, and 0x44 0xAC 0x00 0x00 is 44100,
  // the rate passed in.
  const std::array<std::uint8_t, 19> head = {'O',  'p',  'u',  's',  'H',  'e',  'a', 'd', 1, 1,
                                             0x38, 0x01, 0x44, 0xAC, 0x00, 0x00, 0,   0,   0};
  EXPECT_EQ(opus_head_packet(44100), head);
  const auto tags = opus_tags_packet();
  EXPECT_EQ(std::string(tags.begin(), tags.begin() + 8), "OpusTags");
  // The low byte of a four-byte length: velka-desktop has 13 characters, so it fills bytes 12 to
  // 24. The four zero bytes after it say that no comments follow.
  EXPECT_EQ(tags[8], 13);
  EXPECT_EQ(std::string(tags.begin() + 12, tags.begin() + 25), "velka-desktop");
  EXPECT_EQ(std::vector<std::uint8_t>(tags.begin() + 25, tags.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(Resample, LinearInterpolationTo48k) {
  std::vector<std::int16_t> second(44100);
  for (std::size_t i = 0; i < second.size(); ++i) second[i] = static_cast<std::int16_t>(i % 1000);
  const auto out = resample_to_48k(second, 44100);
  // One second in gives one second out, whatever the sample values are.
  EXPECT_EQ(out.size(), 48000u);
  // Output sample 1 lies at input position 0.91875.
  const std::vector<std::int16_t> ramp = {0, 1000, 2000};
  // 0 + 0.91875 * 1000 is 918.75, and the fraction is cut off, not rounded.
  EXPECT_EQ(resample_to_48k(ramp, 44100)[1], 918);
  // One sample at 44100 Hz covers 1.09 output samples, which rounds up to 2. The second has no
  // right-hand neighbour and repeats the first.
  EXPECT_EQ(resample_to_48k(std::vector<std::int16_t>{-1234}, 44100),
            (std::vector<std::int16_t>{-1234, -1234}));
  // Truncation toward zero on negative values, and the last sample repeating.
  const auto down = resample_to_48k(std::vector<std::int16_t>{0, -1000}, 16000);
  EXPECT_EQ(down, (std::vector<std::int16_t>{0, -333, -666, -1000, -1000, -1000}));
  EXPECT_TRUE(resample_to_48k({}, 44100).empty());
}

TEST(EncodeFrame, RefusesOtherFrameLengths) {
  int error = 0;
  OpusEncoder* encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  ASSERT_EQ(error, OPUS_OK);
  // The encoder writes into this buffer and returns the length used, so it has to be sized
  // beforehand.
  std::vector<std::uint8_t> packet(kMaxPacketBytes);
  // 2880 samples are 60 ms at 48 kHz. A shorter frame is refused, so padding the tail is the
  // caller's work.
  EXPECT_EQ(encode_opus_frame(encoder, std::vector<std::int16_t>(100), packet).error(),
            "expected 2880-sample frame, got 100");
  auto length = encode_opus_frame(encoder, std::vector<std::int16_t>(2880), packet);
  ASSERT_TRUE(length) << length.error();
  EXPECT_GT(*length, 0u);
  EXPECT_TRUE(set_voice_signal(encoder));
  opus_encoder_destroy(encoder);
}

class WavToOggTest : public ::testing::Test {
 protected:
  fs::path wav(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path path = dir_ / name;
    write_file(path, bytes);
    return path;
  }
  TempDir dir_;
};

// An audio page closes after 16 packets, or at the end of the stream with whatever it holds. 40 *
// 2880 + 7 samples need 41 packets, split 16, 16 and 9, so the granules are 16, 32 and 41 times
// 2880. One sample past 16 full frames costs a whole extra packet and page.
TEST_F(WavToOggTest, PagesCloseEverySixteenPacketsAndAtTheEnd) {
  struct Case {
    std::size_t samples;
    std::vector<std::int64_t> audio_granules;
  } cases[] = {
      {1000, {2880}},
      {16 * 2880, {46080}},
      {16 * 2880 + 1, {46080, 48960}},
      {17 * 2880, {46080, 48960}},
      {40 * 2880 + 7, {46080, 92160, 118080}},
  };
  for (const auto& c : cases) {
    // The input name repeats, so from the second case on the .ogg name is already in use and the
    // output gets another. The pages must therefore be read from output->path.
    const fs::path input = wav("velka_recording_1.wav", test::tone_wav(c.samples));
    auto output = wav_to_ogg_opus(input);
    ASSERT_TRUE(output) << output.error();
    const auto pages = read_pages(output->path);
    // The two extra pages are the head and the tags, each alone on its page with granule 0.
    ASSERT_EQ(pages.size(), 2 + c.audio_granules.size()) << c.samples;
    EXPECT_TRUE(pages[0].first);
    EXPECT_EQ(pages[0].granule, 0);
    EXPECT_EQ(pages[0].packets_ending, 1);
    EXPECT_EQ(pages[1].granule, 0);
    EXPECT_EQ(pages[1].packets_ending, 1);
    for (std::size_t i = 0; i < c.audio_granules.size(); ++i) {
      EXPECT_EQ(pages[2 + i].granule, c.audio_granules[i]) << c.samples << " page " << 2 + i;
      // The end-of-stream mark must sit on the last audio page and on no earlier one.
      EXPECT_EQ(pages[2 + i].last, i + 1 == c.audio_granules.size());
    }
  }
}

TEST_F(WavToOggTest, AnswersTheOggFileAndDeletesTheWav) {
  const fs::path input = wav("velka_recording_7.wav", test::tone_wav(44100 * 2, 44100));
  auto output = wav_to_ogg_opus(input);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->path, dir_ / "velka_recording_7.ogg");
  EXPECT_EQ(output->size, fs::file_size(output->path));
  EXPECT_DOUBLE_EQ(output->duration_sec, 2.0);
  // The record gives the rate of the encoded stream, not the 44100 Hz of the source.
  EXPECT_EQ(output->sample_rate, 48000u);
  EXPECT_FALSE(fs::exists(input));
  // OpusHead carries the source rate.
  const auto head = opus_head_packet(44100);
  EXPECT_EQ(first_packet_bytes(output->path, 19),
            std::vector<std::uint8_t>(head.begin(), head.end()));
  // 96000 samples at 48 kHz: 34 packets (33 full frames and a tail).
  EXPECT_EQ(read_pages(output->path).back().granule, 34 * 2880);

  // The first conversion deleted the input, so a second call on the same path finds nothing to
  // open.
  auto again = wav_to_ogg_opus(input);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "failed to open WAV: No such file or directory");
}

TEST_F(WavToOggTest, SerialComesFromTheWavModificationTime) {
  const fs::path input = wav("a.wav", test::tone_wav(3000));
  const timeval times[2] = {{1'700'000'123, 0}, {1'700'000'123, 0}};
  // The time has to be set after the WAV is written, since writing changes it, and before the
  // conversion, which deletes the file.
  ASSERT_EQ(utimes(input.c_str(), times), 0);
  EXPECT_EQ(stream_serial_for(input), 1'700'000'123u);
  auto output = wav_to_ogg_opus(input);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(read_pages(output->path)[0].serial, 1'700'000'123u);

  const fs::path old = wav("b.wav", test::tone_wav(3000));
  // One day before the epoch is a negative time, which gives the same fixed serial as a file that
  // does not exist.
  const timeval before_epoch[2] = {{-86400, 0}, {-86400, 0}};
  ASSERT_EQ(utimes(old.c_str(), before_epoch), 0);
  EXPECT_EQ(stream_serial_for(old), 0xCAFEBABEu);
  EXPECT_EQ(stream_serial_for(dir_ / "missing.wav"), 0xCAFEBABEu);
}

// What the file holds decides the length: a take whose header was last written before its process
// died is encoded whole, and a header that claims more than the file holds encodes what is there.
TEST_F(WavToOggTest, EncodesWhatTheFileHoldsWhateverTheHeaderClaims) {
  const auto full = test::tone_wav(48000);
  // Drops the 44-byte header and keeps 96000 bytes, one second of sound. Each case puts a header
  // with another declared size in front of it. The 48000 samples fill 16 frames and part of a
  // 17th.
  const std::vector<std::uint8_t> audio(full.begin() + 44, full.end());
  struct Case {
    const char* name;
    std::uint32_t declared;
  } cases[] = {
      {"never-finalised", 0},
      {"killed-after-0.6s", 48000 * 2 * 6 / 10},
      {"claims-10s", 48000 * 2 * 10},
      {"claims-4gib", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    auto output = wav_to_ogg_opus(wav(std::string("velka_recording_") + c.name + ".wav",
                                      test::wav_bytes({.declared_data_bytes = c.declared}, audio)));
    ASSERT_TRUE(output) << c.name << ": " << output.error();
    EXPECT_DOUBLE_EQ(output->duration_sec, 1.0) << c.name;
    EXPECT_EQ(read_pages(output->path).back().granule, 17 * 2880) << c.name;
  }
}

// Rates outside what the resampler takes are refused at once, before anything is encoded.
TEST_F(WavToOggTest, SampleRatesOutsideTheSupportedRangeAreRefused) {
  struct Case {
    std::uint32_t rate;
    bool accepted;
  } cases[] = {{0, false},     {1, false},      {7999, false},      {8000, true},
               {384000, true}, {384001, false}, {0xFFFFFFFF, false}};
  for (const auto& c : cases) {
    const fs::path input =
        wav("r" + std::to_string(c.rate) + ".wav",
            test::wav_bytes({.sample_rate = c.rate}, std::vector<std::uint8_t>(8000)));
    auto output = wav_to_ogg_opus(input);
    EXPECT_EQ(static_cast<bool>(output), c.accepted) << c.rate;
    // An accepted WAV is deleted by the conversion, so the checks below hold for refused ones
    // alone.
    if (c.accepted) continue;
    EXPECT_EQ(output.error(), "unsupported WAV sample rate " + std::to_string(c.rate) +
                                  " Hz (supported: 8000 to 384000 Hz)");
    EXPECT_TRUE(fs::exists(input));
  }
}

// The output never replaces a file: a name in use, the WAV's own included, gives a new name.
TEST_F(WavToOggTest, TheOutputTakesANewNameWhenItsOwnIsTaken) {
  const auto earlier = std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 'e', 'a', 'r', 'l', 'y'};
  write_file(dir_ / "take.ogg", earlier);
  struct Case {
    const char* input;
    const char* output;
  } cases[] = {
      {"memo.ogg", "memo_2.ogg"},
      {"take.wav", "take_2.ogg"},
      {"noext", "noext.ogg"},
  };
  for (const auto& c : cases) {
    const fs::path input = wav(c.input, test::tone_wav(9600));
    auto output = wav_to_ogg_opus(input);
    ASSERT_TRUE(output) << c.input << ": " << output.error();
    EXPECT_EQ(output->path, dir_ / c.output);
    // 9600 samples are 3.33 frames, so 4 packets.
    EXPECT_EQ(read_pages(output->path).back().granule, 4 * 2880) << c.input;
    EXPECT_FALSE(fs::exists(input)) << c.input;
  }
  // The file that was there first must be unchanged byte for byte.
  EXPECT_EQ(test::read_file(dir_ / "take.ogg"), earlier);
}

// A write that fails (here: a file-size limit standing in for a full disk) removes the partial
// output and keeps the WAV.
TEST_F(WavToOggTest, AFailedWriteKeepsTheWavAndLeavesNoOutput) {
  const fs::path input = wav("velka_recording_9.wav", test::tone_wav(48000 * 3));
  // The size limit is set in a child process because it would also hit every later file write of
  // the test program, and a lowered hard limit cannot normally be raised again.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process at the limit. Ignored, it lets the write fail with
    // an error that the encoder can report.
    signal(SIGXFSZ, SIG_IGN);
    // 2000 bytes leave room for the two header pages, so the failure falls on the audio, which the
    // expected message names.
    const rlimit limit{2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    auto output = wav_to_ogg_opus(input);
    // _exit runs no destructors, so the child does not remove the temporary folder the parent
    // still checks. The exit code carries the verdict: 0 when the error has the expected start.
    _exit(!output && output.error().starts_with("ogg audio packet write failed: ") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(fs::exists(input));
  EXPECT_FALSE(fs::exists(dir_ / "velka_recording_9.ogg"));
}

TEST_F(WavToOggTest, RefusesBadInputsAndKeepsThem) {
  // Four bytes are two mono 16-bit samples, so these inputs are refused for their format or rate
  // and not for being empty.
  const auto two_samples = std::vector<std::uint8_t>(4, 1);
  auto not_wav = std::string("definitely not a wav file");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"stereo", test::wav_bytes({.channels = 2}, two_samples),
       "expected mono WAV, got 2-channel input"},
      {"8bit", test::wav_bytes({.bits_per_sample = 8}, two_samples),
       "expected 16-bit PCM, got 8-bit Int"},
      {"24bit", test::wav_bytes({.bits_per_sample = 24}, std::vector<std::uint8_t>(6)),
       "expected 16-bit PCM, got 24-bit Int"},
      {"float", test::wav_bytes({.format_tag = 3, .bits_per_sample = 32}, two_samples),
       "expected 16-bit PCM, got 32-bit Float"},
      {"empty", test::wav_bytes({}, {}), "WAV is empty (no audio samples)"},
      {"notwav",
       {not_wav.begin(), not_wav.end()},
       "failed to open WAV: Ill-formed WAVE file: no RIFF tag found"},
      {"rate0", test::wav_bytes({.sample_rate = 0}, two_samples),
       "unsupported WAV sample rate 0 Hz (supported: 8000 to 384000 Hz)"},
  };
  for (const auto& c : cases) {
    const fs::path input = wav(std::string(c.name) + ".wav", c.bytes);
    auto output = wav_to_ogg_opus(input);
    ASSERT_FALSE(output) << c.name;
    EXPECT_EQ(output.error(), c.error) << c.name;
    EXPECT_TRUE(fs::exists(input)) << c.name;
    // The refusal must come before an output file is left under the name the WAV would have given.
    EXPECT_FALSE(fs::exists(dir_ / (std::string(c.name) + ".ogg"))) << c.name;
  }
}

TEST_F(WavToOggTest, GuardedTaskRefusesFilesOutsideTheRoots) {
  const fs::path recordings = dir_ / "recordings";
  fs::create_directories(recordings);
  const recording::PathGuard guard(recordings, std::nullopt, nullptr);
  // This file lies in the parent of the recordings folder: being close to the root is not enough,
  // the path must be inside it.
  const fs::path outside = wav("velka_recording_3.wav", test::tone_wav(3000));
  auto refused = compress_opus_task(guard, outside.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "failed to open WAV: not inside the recordings folder or the application's temporary "
            "folder");
  EXPECT_TRUE(fs::exists(outside));

  write_file(recordings / "velka_recording_4.wav", test::tone_wav(4800, 16000));
  auto result = compress_opus_task(guard, (recordings / "velka_recording_4.wav").string());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->file_path, (recordings / "velka_recording_4.ogg").string());
  // 4800 samples at 16000 Hz last 0.3 s. The length is counted at the source rate, while the
  // reported rate is that of the output.
  EXPECT_DOUBLE_EQ(result->duration_sec, 0.3);
  EXPECT_EQ(result->sample_rate, 48000u);
}

// ffprobe, an independent decoder, reads the stream: mono, 48 kHz, the duration of the padded
// frames plus the 312-sample pre-skip it counts.
TEST_F(WavToOggTest, FfprobeReadsAMonoOpusStreamOfTheRightLength) {
  const std::size_t samples = 5 * 48000 + 1234;
  auto output = wav_to_ogg_opus(wav("velka_recording_5.wav", test::tone_wav(samples)));
  ASSERT_TRUE(output) << output.error();
  auto probe = framework::plugins::run_to_completion(
      "/usr/bin/ffprobe",
      {"-v", "error", "-show_entries", "stream=codec_name,channels,sample_rate:format=duration",
       "-of", "default=noprint_wrappers=1", output->path.string()});
  ASSERT_TRUE(probe) << probe.error();
  ASSERT_EQ(probe->code, 0) << probe->standard_error;
  const std::string& text = probe->standard_output;
  EXPECT_NE(text.find("codec_name=opus\n"), std::string::npos) << text;
  EXPECT_NE(text.find("channels=1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("sample_rate=48000\n"), std::string::npos) << text;
  const auto at = text.find("duration=");
  ASSERT_NE(at, std::string::npos) << text;
  // Skips the 9 characters of the key. stod stops at the line break after the number.
  const double duration = std::stod(text.substr(at + 9));
  // Padding adds less than one 60 ms frame, and the pre-skip at most another 312 samples.
  EXPECT_NEAR(duration, static_cast<double>(samples) / 48000.0, 0.060 + 312.0 / 48000.0);

  // Decoding gives the granule count less the pre-skip.
  auto decoded = framework::plugins::run_to_completion(
      "/usr/bin/ffmpeg",
      {"-v", "error", "-i", output->path.string(), "-f", "s16le", "-ac", "1", "-ar", "48000", "-"});
  ASSERT_TRUE(decoded) << decoded.error();
  // Rounds up to whole frames: 241234 samples need 84, which is 241920 samples, or 241608 once the
  // pre-skip is dropped. The output has 2 bytes per sample.
  const std::size_t frames = (samples + 2879) / 2880;
  EXPECT_EQ(decoded->standard_output.size() / 2, frames * 2880 - 312);
}

}  // namespace
}  // namespace velka::recording_opus
