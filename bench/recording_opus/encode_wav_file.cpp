// encode_wav_file WAV: the WAV-to-Ogg-Opus encoder on one file (the WAV is replaced by its Ogg
// sibling), or with --make-speech SECONDS WAV, writes the benchmark's 48 kHz speech-like WAV.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "recording_opus/ogg_opus.h"
#include "speech_like.h"

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--make-speech") {
    constexpr std::uint32_t kRate = 48000;
    const std::size_t seconds = std::strtoul(argv[2], nullptr, 10);
    return velka::bench::write_mono_wav(argv[3], velka::bench::speech_like(seconds * kRate, kRate),
                                        kRate)
               ? 0
               : 1;
  }
  if (argc != 2) {
    fmt::print(stderr, "usage: encode_wav_file WAV | --make-speech SECONDS WAV\n");
    return 2;
  }
  auto output = velka::recording_opus::wav_to_ogg_opus(argv[1]);
  if (!output) {
    fmt::print(stderr, "{}\n", output.error());
    return 1;
  }
  fmt::print("{} {}\n", output->path.string(), output->size);
  return 0;
}
