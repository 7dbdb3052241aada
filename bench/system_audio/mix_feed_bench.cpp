// Cost of mixing the system audio into the microphone plus the 16 kHz PCM framing, per second of
// 48 kHz audio; "rt_fraction" is the share of one core it needs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "recording/pcm_tap.h"
#include "recording/system_audio_feed.h"

namespace velka::recording {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 480;

// Per 10 ms buffer: a 44.1 kHz loopback chunk resampled into the feed's backlog and pulled scaled,
// the mix with the microphone, then the PCM tap (base64 and the event payload included).
void BM_MixAndPcmFeed(benchmark::State& state) {
  auto paused = std::make_shared<std::atomic<bool>>(false);
  auto active = std::make_shared<std::atomic<bool>>(true);
  std::size_t events = 0;
  PcmTap pcm([&](const std::string&, const std::string& payload) { events += payload.size(); },
             paused, active, kRate);
  SystemAudioFeed feed(std::make_shared<SystemAudioSlot>(), kRate);
  std::vector<float> mic(kFrames), chunk(441), far, mix;
  for (std::size_t i = 0; i < kFrames; ++i) {
    mic[i] = 0.2f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * i / kRate);
  }
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    chunk[i] = 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f * i / 44100.0f);
  }
  mix.reserve(kFrames);
  for (auto _ : state) {
    for (std::size_t b = 0; b < kRate / kFrames; ++b) {
      feed.pull_with(chunk, 44100, far, kFrames);
      mix.clear();
      for (std::size_t j = 0; j < kFrames; ++j)
        mix.push_back(std::clamp(mic[j] + far[j], -1.0f, 1.0f));
      pcm.push(mix);
    }
  }
  benchmark::DoNotOptimize(events);
  state.counters["rt_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MixAndPcmFeed)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velka::recording
