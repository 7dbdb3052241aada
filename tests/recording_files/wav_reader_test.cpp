#include <gtest/gtest.h>

#include "recording/wav.h"
#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

using test::pcm16_bytes;
using test::TempDir;
using test::wav_bytes;
using test::WavFormat;
using test::write_file;

TEST(WavReader, ReadsMono16BitHeaderAndSamples) {
  TempDir dir;
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  write_file(dir / "a.wav", wav_bytes({.sample_rate = 44100}, pcm16_bytes(samples)));

  auto reader = WavReader::open(dir / "a.wav");
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->header().channels, 1);
  EXPECT_EQ(reader->header().sample_rate, 44100u);
  EXPECT_EQ(reader->header().bits_per_sample, 16);
  EXPECT_EQ(reader->header().sample_format, WavSampleFormat::kInt);
  EXPECT_EQ(reader->header().sample_count, samples.size());
  EXPECT_FALSE(reader->header().count_from_file_length);
  auto read = reader->read_i16_samples();
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, samples);
}

TEST(WavReader, CountsSamplesOfAllChannels) {
  TempDir dir;
  write_file(dir / "s.wav", wav_bytes({.channels = 2}, std::vector<std::uint8_t>(400)));
  auto header = read_wav_header(dir / "s.wav");
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->channels, 2);
  EXPECT_EQ(header->sample_count, 200u);
}

TEST(WavReader, SkipsOtherChunksAndReadsExtensibleFormat) {
  TempDir dir;
  std::vector<std::uint8_t> bytes;
  for (char c : std::string_view("RIFF\0\0\0\0WAVE", 12))
    bytes.push_back(static_cast<std::uint8_t>(c));
  // An odd-sized chunk with its pad byte before "fmt ".
  for (char c : std::string_view("JUNK")) bytes.push_back(static_cast<std::uint8_t>(c));
  test::put_le(bytes, 3, 4);
  bytes.insert(bytes.end(), {1, 2, 3, 0});
  for (char c : std::string_view("fmt ")) bytes.push_back(static_cast<std::uint8_t>(c));
  test::put_le(bytes, 40, 4);
  test::put_le(bytes, 0xFFFE, 2);
  test::put_le(bytes, 1, 2);
  test::put_le(bytes, 16000, 4);
  test::put_le(bytes, 32000, 4);
  test::put_le(bytes, 2, 2);
  test::put_le(bytes, 16, 2);
  test::put_le(bytes, 22, 2);
  test::put_le(bytes, 16, 2);
  test::put_le(bytes, 4, 4);
  bytes.insert(bytes.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                             0x00, 0x38, 0x9B, 0x71});
  for (char c : std::string_view("data")) bytes.push_back(static_cast<std::uint8_t>(c));
  test::put_le(bytes, 4, 4);
  bytes.insert(bytes.end(), {0x10, 0x00, 0x20, 0x00});
  write_file(dir / "x.wav", bytes);

  auto reader = WavReader::open(dir / "x.wav");
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->header().sample_rate, 16000u);
  EXPECT_EQ(reader->header().sample_count, 2u);
  EXPECT_EQ(*reader->read_i16_samples(), (std::vector<std::int16_t>{16, 32}));
}

// A take whose writer never finalised the header: data size 0, audio in the file.
TEST(WavReader, UnfinalisedHeaderTakesTheCountFromTheFileLength) {
  TempDir dir;
  std::vector<std::uint8_t> audio(2 * 1000 + 1, 7);  // a trailing partial sample is not counted
  write_file(dir / "take.wav", wav_bytes({.declared_data_bytes = 0}, audio));
  auto reader = WavReader::open(dir / "take.wav");
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->header().sample_count, 1000u);
  EXPECT_TRUE(reader->header().count_from_file_length);
  auto samples = reader->read_i16_samples();
  ASSERT_TRUE(samples) << samples.error();
  EXPECT_EQ(samples->size(), 1000u);

  write_file(dir / "empty.wav", wav_bytes({.declared_data_bytes = 0}, {}));
  auto empty = read_wav_header(dir / "empty.wav");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->sample_count, 0u);
  EXPECT_FALSE(empty->count_from_file_length);
}

TEST(WavReader, RefusesMalformedFilesWithReaderTexts) {
  TempDir dir;
  auto with_format_tag = [](std::uint16_t tag) {
    return wav_bytes({.format_tag = tag}, std::vector<std::uint8_t>(8));
  };
  auto without_data = wav_bytes({}, {});
  without_data.resize(36);  // RIFF header and "fmt " only
  auto short_fmt = wav_bytes({}, {});
  short_fmt[16] = 14;
  const std::string text = "just some text, not audio";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "Ill-formed WAVE file: no RIFF tag found"},
      {"text", {text.begin(), text.end()}, "Ill-formed WAVE file: no RIFF tag found"},
      {"riff-not-wave",
       {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '},
       "Ill-formed WAVE file: no WAVE tag found"},
      {"no-data", without_data, "Ill-formed WAVE file: no data chunk found"},
      {"short-fmt", short_fmt, "Ill-formed WAVE file: invalid fmt chunk size"},
      {"adpcm", with_format_tag(2), "The wave format of the file is not supported."},
      {"float-64", wav_bytes({.format_tag = 3, .bits_per_sample = 64}, {}),
       "The wave format of the file is not supported."},
      {"no-channels", wav_bytes({.channels = 0}, {}), "Ill-formed WAVE file: no channels"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    auto reader = WavReader::open(dir / c.name);
    ASSERT_FALSE(reader) << c.name;
    EXPECT_EQ(reader.error(), c.error) << c.name;
  }
  EXPECT_EQ(WavReader::open(dir / "missing.wav").error(), "No such file or directory");
}

TEST(WavReader, SampleReadsCheckTheFormatAndTheLength) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"24bit", wav_bytes({.bits_per_sample = 24}, std::vector<std::uint8_t>(6)),
       "The sample has more bits than the destination type."},
      {"float", wav_bytes({.format_tag = 3, .bits_per_sample = 32}, std::vector<std::uint8_t>(8)),
       "The sample format differs from the destination format."},
      {"truncated", wav_bytes({.declared_data_bytes = 1000}, std::vector<std::uint8_t>(10)),
       "unexpected end of file"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    auto reader = WavReader::open(dir / c.name);
    ASSERT_TRUE(reader) << c.name << ": " << reader.error();
    auto samples = reader->read_i16_samples();
    ASSERT_FALSE(samples) << c.name;
    EXPECT_EQ(samples.error(), c.error) << c.name;
  }
}

}  // namespace
}  // namespace velka::recording
