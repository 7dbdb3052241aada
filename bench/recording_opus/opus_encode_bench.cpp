// Encoding a 10-minute take with the WAV-to-Ogg-Opus encoder, at 48 kHz and at 44.1 kHz (which
// also resamples).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "recording_opus/ogg_opus.h"
#include "speech_like.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSeconds = 600;

void BM_WavToOggOpus(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  std::string pattern = (fs::temp_directory_path() / "velka-bench-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  const fs::path source = dir / "source.wav";
  const fs::path take = dir / "velka_recording_1.wav";
  velka::bench::write_mono_wav(source, velka::bench::speech_like(kSeconds * rate, rate), rate);
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(source, take, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    auto output = velka::recording_opus::wav_to_ogg_opus(take);
    if (!output) {
      state.SkipWithError(output.error().c_str());
      break;
    }
    state.counters["ogg_bytes"] = static_cast<double>(output->size);
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(kSeconds) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  fs::remove_all(dir);
}

BENCHMARK(BM_WavToOggOpus)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
