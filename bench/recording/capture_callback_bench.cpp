// Cost of the capture callback per second of 48 kHz stereo f32 input: levelling, down-mix,
// conversion and the WAV write. Real time = 1 s of CPU per second of audio; the "rt_fraction"
// counter is the share of one core the callback needs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "base/clock.h"
#include "recording/capture_callback.h"

namespace velka::recording {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::size_t kFrames = 480;  // 10 ms buffers

void BM_CaptureCallbackStereoF32(benchmark::State& state) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("velka-bench-" + std::to_string(::getpid()) + ".wav");
  auto shared = std::make_shared<SharedRecording>();
  **shared->writer.lock() = std::move(*WavWriter::create(path, kRate));
  shared->active = true;
  shared->recording_id = 1;
  auto paused = std::make_shared<std::atomic<bool>>(false);
  auto active = std::make_shared<std::atomic<bool>>(true);
  CaptureCallbackState capture(CaptureSetup{
      .pcm = PcmTap(nullptr, paused, std::make_shared<std::atomic<bool>>(false), kRate),
      .far_feed = std::nullopt,
      .shared = shared,
      .paused = paused,
      .last_voice_ms = std::make_shared<std::atomic<std::uint64_t>>(0),
      .stream_recording_id = 1,
      .channels = 2,
      .sample_rate = kRate,
      .clock = base::real_clock(),
  });
  std::vector<float> block(2 * kFrames);
  for (std::size_t i = 0; i < kFrames; ++i) {
    const float v = 0.05f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * i / kRate);
    block[2 * i] = v;
    block[2 * i + 1] = -v;
  }
  for (auto _ : state) {
    for (std::size_t b = 0; b < kRate / kFrames; ++b) capture.on_f32(block);  // one second
  }
  state.counters["rt_fraction"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  (**shared->writer.lock()).reset();
  std::filesystem::remove(path);
}
BENCHMARK(BM_CaptureCallbackStereoF32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velka::recording
