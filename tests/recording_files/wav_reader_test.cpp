/*
 * Checks that WavReader parses WAV headers, counts samples from what is really on disk, and
 * refuses files it can't read with fixed error texts. Tests build bytes with wav_bytes or by hand,
 * write them to a temporary folder and open them; read_all then drains the reader to compare its
 * output with the header's count. Errors surface at two points: open() rejects malformed or
 * unsupported files, while read_i16() rejects sample formats that don't fit 16-bit integers and
 * files that end early.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <expected>

#include "recording/wav.h"
#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

using test::pcm16_bytes;
using test::TempDir;
using test::wav_bytes;
using test::WavFormat;
using test::write_file;

// Every sample, read a few at a time so that blocks end in odd places.
std::expected<std::vector<std::int16_t>, std::string> read_all(WavReader& reader) {
  // Seven is odd, so a stereo frame can straddle two blocks. A count of 0 marks the end, and an
  // error discards the samples gathered so far.
  std::vector<std::int16_t> samples;
  std::array<std::int16_t, 7> block{};
  while (true) {
    auto got = reader.read_i16(block);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return samples;
    // Only the first *got values are new; the rest of the block may still hold samples from the
    // previous round.
    samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*got));
  }
}

TEST(WavReader, ReadsMono16BitHeaderAndSamples) {
  TempDir dir;
  // Includes both ends of the 16-bit range and -1, so a mistake in sign or byte order would show.
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  write_file(dir / "a.wav", wav_bytes({.sample_rate = 44100}, pcm16_bytes(samples)));

  auto reader = WavReader::open(dir / "a.wav");
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->header().channels, 1);
  EXPECT_EQ(reader->header().sample_rate, 44100u);
  EXPECT_EQ(reader->header().bits_per_sample, 16);
  EXPECT_EQ(reader->header().sample_format, WavSampleFormat::kInt);
  EXPECT_EQ(reader->header().sample_count, samples.size());
  // The header agrees with the file, so the count didn't have to be taken from its length.
  EXPECT_FALSE(reader->header().count_from_file_length);
  auto read = read_all(*reader);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, samples);
}

TEST(WavReader, CountsSamplesOfAllChannels) {
  TempDir dir;
  write_file(dir / "s.wav", wav_bytes({.channels = 2}, std::vector<std::uint8_t>(400)));
  auto header = read_wav_header(dir / "s.wav");
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->channels, 2);
  // 400 bytes hold 200 samples of 2 bytes, which is 100 stereo frames; the count is not in frames.
  EXPECT_EQ(header->sample_count, 200u);
}

TEST(WavReader, SkipsOtherChunksAndReadsExtensibleFormat) {
  TempDir dir;
  std::vector<std::uint8_t> bytes;
  // The explicit length of 12 is needed because the text has zero bytes inside, where a plain
  // string_view would stop after "RIFF".
  for (char c : std::string_view("RIFF\0\0\0\0WAVE", 12))
    bytes.push_back(static_cast<std::uint8_t>(c));
  // An odd-sized chunk with its pad byte before "fmt ".
  for (char c : std::string_view("JUNK")) bytes.push_back(static_cast<std::uint8_t>(c));
  // The declared size of 3 leaves out the pad byte. A reader that skipped just 3 bytes would look
  // for the next chunk one byte early and miss "fmt ".
  test::put_le(bytes, 3, 4);
  bytes.insert(bytes.end(), {1, 2, 3, 0});
  for (char c : std::string_view("fmt ")) bytes.push_back(static_cast<std::uint8_t>(c));
  // The chunk is 40 bytes: the usual 16, a 2-byte extension size, and the 22 bytes it announces.
  test::put_le(bytes, 40, 4);
  // This tag marks the extensible form, so the real sample format has to be read from the
  // extension.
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
  // Two little-endian samples, 16 and 32.
  bytes.insert(bytes.end(), {0x10, 0x00, 0x20, 0x00});
  write_file(dir / "x.wav", bytes);

  auto reader = WavReader::open(dir / "x.wav");
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->header().sample_rate, 16000u);
  EXPECT_EQ(reader->header().sample_count, 2u);
  EXPECT_EQ(*read_all(*reader), (std::vector<std::int16_t>{16, 32}));
}

// The count never exceeds what the file holds after the data chunk's start, in whole frames. A
// take whose header was last written before its process ended (data size 0, or the canonical
// header whose RIFF size ends with the data chunk) counts everything on disk.
TEST(WavReader, CountsNoMoreThanTheFileHoldsAndAllOfAnInterruptedTake) {
  TempDir dir;
  // Appends a 12-byte chunk after the data and rewrites the RIFF size to cover it. With 1200 data
  // bytes the file is 1256 bytes and the RIFF size 1248, not the 1236 that would end with the
  // data, so the header doesn't look like one left by an interrupted take.
  auto with_trailing_chunk = [](std::uint32_t declared, std::size_t data_bytes) {
    auto bytes =
        wav_bytes({.declared_data_bytes = declared}, std::vector<std::uint8_t>(data_bytes, 7));
    for (char c : std::string_view("LIST")) bytes.push_back(static_cast<std::uint8_t>(c));
    test::put_le(bytes, 4, 4);
    bytes.insert(bytes.end(), {'I', 'N', 'F', 'O'});
    const std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8);
    // Bytes 4 to 7 hold the RIFF size, low byte first.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riff >> (8 * i));
    return bytes;
  };
  // "header-behind" declares 1200 bytes but counts all 2000, giving 1000 samples.
  // "chunk-after-data" stays at 600, where counting to the end would give 606.
  // "stereo-partial-frame" has 10 bytes, or two whole 4-byte frames, so 4 samples. Declarations
  // beyond the file are cut to its size without setting the flag, and so is it left unset when
  // there is no data at all.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint64_t count;
    bool from_length;
  } cases[] = {
      {"exact", wav_bytes({}, std::vector<std::uint8_t>(2000)), 1000, false},
      {"header-behind", wav_bytes({.declared_data_bytes = 1200}, std::vector<std::uint8_t>(2000)),
       1000, true},
      {"never-finalised", wav_bytes({.declared_data_bytes = 0}, std::vector<std::uint8_t>(2001)),
       1000, true},
      {"claims-ten-times-more",
       wav_bytes({.declared_data_bytes = 20000}, std::vector<std::uint8_t>(2000)), 1000, false},
      {"claims-4-gib",
       wav_bytes({.declared_data_bytes = 0xFFFFFFFF}, std::vector<std::uint8_t>(2000)), 1000,
       false},
      {"chunk-after-data", with_trailing_chunk(1200, 1200), 600, false},
      {"stereo-partial-frame",
       wav_bytes({.channels = 2, .declared_data_bytes = 0}, std::vector<std::uint8_t>(10)), 4,
       true},
      {"empty", wav_bytes({.declared_data_bytes = 0}, {}), 0, false},
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    auto reader = WavReader::open(dir / c.name);
    ASSERT_TRUE(reader) << c.name << ": " << reader.error();
    EXPECT_EQ(reader->header().sample_count, c.count) << c.name;
    EXPECT_EQ(reader->header().count_from_file_length, c.from_length) << c.name;
    // Draining the reader shows that the header's count and the samples delivered agree, which
    // callers rely on when they compute a duration.
    auto samples = read_all(*reader);
    ASSERT_TRUE(samples) << c.name << ": " << samples.error();
    EXPECT_EQ(samples->size(), c.count) << c.name;
  }
}

// Opening a FIFO for reading normally blocks until a writer appears. None ever does here, so an
// open() that waited would hang the test.
TEST(WavReader, RefusesWhatIsNotARegularFileWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  EXPECT_EQ(WavReader::open(dir / "fifo.wav").error(), "not a regular file");
  EXPECT_EQ(WavReader::open(dir.path()).error(), "not a regular file");
}

TEST(WavReader, RefusesMalformedFilesWithReaderTexts) {
  TempDir dir;
  auto with_format_tag = [](std::uint16_t tag) {
    return wav_bytes({.format_tag = tag}, std::vector<std::uint8_t>(8));
  };
  auto without_data = wav_bytes({}, {});
  // Drops the last 8 bytes, the "data" tag and its size.
  without_data.resize(36);  // RIFF header and "fmt " only
  auto short_fmt = wav_bytes({}, {});
  // Byte 16 is the low byte of the "fmt " chunk's size; 14 is below the 16 bytes that the basic
  // format needs.
  short_fmt[16] = 14;
  const std::string text = "just some text, not audio";
  // Each file has one defect, so its error shows which check caught it. An empty file and plain
  // text share the first error, as neither starts with a RIFF tag.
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
  // Failing to open the file gives the system's error text, not one about its format.
  EXPECT_EQ(WavReader::open(dir / "missing.wav").error(), "No such file or directory");
}

// Both files open, since their headers are valid and can be described. The format is checked only
// when 16-bit samples are asked for: 24 bits are too wide, and floats are refused and not
// converted.
TEST(WavReader, SampleReadsCheckTheFormat) {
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
  };
  for (const auto& c : cases) {
    write_file(dir / c.name, c.bytes);
    auto reader = WavReader::open(dir / c.name);
    ASSERT_TRUE(reader) << c.name << ": " << reader.error();
    auto samples = read_all(*reader);
    ASSERT_FALSE(samples) << c.name;
    EXPECT_EQ(samples.error(), c.error) << c.name;
  }
}

TEST(WavReader, AFileThatShrinksWhileItIsReadEndsWithAnError) {
  TempDir dir;
  write_file(dir / "s.wav", wav_bytes({}, std::vector<std::uint8_t>(200000)));
  auto reader = WavReader::open(dir / "s.wav");
  ASSERT_TRUE(reader) << reader.error();
  // The reader has already counted 100000 samples when the file is cut to 50. Running out before
  // that count must be an error, or a damaged take would pass for a short one.
  std::filesystem::resize_file(dir / "s.wav", 44 + 100);
  auto samples = read_all(*reader);
  // The message is evaluated only if the assertion fails, that is when `samples` holds a value, so
  // reading its size there is valid.
  ASSERT_FALSE(samples) << samples->size() << " samples read";
  EXPECT_EQ(samples.error(), "unexpected end of file");
}

}  // namespace
}  // namespace velka::recording
