// The WAV reader and the Opus encoder behind it over mutated WAV files: no crash, no sanitizer
// report, and every header that opens describes no more samples than the file holds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "fuzz/mutator.h"
#include "recording/wav.h"
#include "recording_files/fixtures.h"
#include "recording_opus/ogg_opus.h"

namespace velka::fuzz {
namespace {

namespace fs = std::filesystem;
using recording::WavReader;
using test::wav_bytes;

// Well-formed and nearly well-formed WAV files of every layout the reader knows.
std::vector<Bytes> wav_corpus() {
  const Bytes audio(400, 0x11);
  Bytes extensible = wav_bytes({.format_tag = 0xFFFE}, audio);
  std::vector<Bytes> corpus = {
      wav_bytes({}, audio),
      wav_bytes({.sample_rate = 44100}, audio),
      wav_bytes({.sample_rate = 8000, .declared_data_bytes = 0}, audio),
      wav_bytes({.declared_data_bytes = 100}, audio),
      wav_bytes({.declared_data_bytes = 0xFFFFFFFF}, audio),
      wav_bytes({.channels = 2}, audio),
      wav_bytes({.bits_per_sample = 8}, audio),
      wav_bytes({.bits_per_sample = 24}, Bytes(402, 0x22)),
      wav_bytes({.format_tag = 3, .bits_per_sample = 32}, audio),
      literal("RIFF\x24\0\0\0WAVEJUNK\x03\0\0\0abc\0fmt \x10\0\0\0"),
      bytes_of("not a wav file at all"),
  };
  // A chunk before "fmt " and one after "data".
  Bytes chunked = literal("RIFF\0\0\0\0WAVELIST\x04\0\0\0INFO");
  const Bytes plain = wav_bytes({}, audio);
  chunked.insert(chunked.end(), plain.begin() + 12, plain.end());
  const Bytes trailing = literal("id3 \x02\0\0\0xy");
  chunked.insert(chunked.end(), trailing.begin(), trailing.end());
  corpus.push_back(chunked);
  return corpus;
}

// Reads every sample the header promises, a block at a time; the count must match.
void read_through(WavReader& reader, const Bytes& input) {
  const auto& header = reader.header();
  std::array<std::int16_t, 97> block{};
  std::uint64_t total = 0;
  while (true) {
    auto got = reader.read_i16(block);
    if (!got) return;  // a format the 16-bit reader refuses
    if (*got == 0) break;
    total += *got;
  }
  EXPECT_EQ(total, header.sample_count) << testing::PrintToString(input);
}

TEST(WavFuzz, HeadersNeverPromiseMoreThanTheFileHolds) {
  test::TempDir dir;
  const fs::path file = dir / "input.wav";
  const auto corpus = wav_corpus();
  Mutator mutator(0x5EED'0001);
  for (std::size_t i = 0; i < iterations(4000); ++i) {
    const Bytes input = mutator.mutate(corpus);
    test::write_file(file, input);
    auto reader = WavReader::open(file);
    if (!reader) continue;
    const auto& header = reader->header();
    ASSERT_GT(header.channels, 0);
    ASSERT_EQ(header.sample_count % header.channels, 0u);
    ASSERT_LE(header.sample_count * (header.bits_per_sample / 8), input.size());
    read_through(*reader, input);
  }
}

// The encoder either refuses the file or encodes all it holds; it never runs away with a rate or a
// length the header made up.
TEST(WavFuzz, TheEncoderRefusesOrEncodesWhatIsThere) {
  test::TempDir dir;
  const fs::path file = dir / "input.wav";
  std::vector<Bytes> corpus;
  for (const std::uint32_t rate : {8000u, 44100u, 48000u, 96000u}) {
    corpus.push_back(test::tone_wav(3000, rate));
  }
  Mutator mutator(0x5EED'0002);
  for (std::size_t i = 0; i < iterations(150); ++i) {
    const Bytes input = mutator.mutate(corpus);
    test::write_file(file, input);
    auto header = recording::read_wav_header(file);
    auto output = recording_opus::wav_to_ogg_opus(file);
    if (!output) continue;
    ASSERT_TRUE(header);
    EXPECT_DOUBLE_EQ(output->duration_sec, static_cast<double>(header->sample_count) /
                                               static_cast<double>(header->sample_rate));
    fs::remove(output->path);
  }
}

}  // namespace
}  // namespace velka::fuzz
