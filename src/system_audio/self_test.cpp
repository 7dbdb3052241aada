/*
 * Runs a brief live capture and condenses it into flags, level figures and a message for the user.
 * The self-test goes through create, start, sleep and take in that order and returns at the first
 * stage that fails, leaving later fields at their defaults. Each function owns its tap locally, so
 * the destructor ends the capture on every return path.
 */
#include "system_audio/self_test.h"

#include <fmt/format.h>

#include <cmath>

#include "base/json_text.h"

namespace velka::system_audio {

namespace {

using namespace std::chrono_literals;

// At 48 kHz this is about 86,400 samples, which fits the tap's buffer; at 96 kHz the reported
// frames stop at its 96,000 cap.
constexpr auto kListenTime = 1800ms;
constexpr float kSilentPeak = 0.0005f;

float peak_of(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (const float sample : samples) {
    const float magnitude = std::fabs(sample);
    if (magnitude > peak) peak = magnitude;  // NaN compares false and is passed over
  }
  return peak;
}

}  // namespace

std::string to_json(const SystemAudioSelfTest& test) {
  return base::JsonWriter()
      .begin_object()
      .key("available")
      .boolean(test.available)
      .key("started")
      .boolean(test.started)
      .key("permissionGranted")
      .boolean(test.permission_granted)
      .key("frames")
      .u64(test.frames)
      .key("peak")
      .f32(test.peak)
      .key("sampleRate")
      .u64(test.sample_rate)
      .key("message")
      .string(test.message)
      .key("diagnostics")
      .string(test.diagnostics)
      .end_object()
      .take();
}

SystemAudioSelfTest run_system_audio_self_test(const TapEnvironment& environment) {
  SystemAudioSelfTest answer;
  answer.permission_granted = true;
  auto tap = SystemAudioTap::create(environment);
  if (!tap) {
    answer.message = "System-audio capture is not available on this machine.";
    return answer;
  }
  answer.available = true;
  if (auto started = tap->start(); !started) {
    answer.diagnostics = tap->status();
    answer.message = started.error();
    return answer;
  }
  answer.started = true;
  environment.clock->sleep_for(kListenTime);
  // Taken while the capture still runs, because stop() empties the buffer.
  auto [samples, rate] = tap->take_samples();
  answer.diagnostics = tap->status();
  answer.frames = samples.size();
  answer.sample_rate = rate;
  // Packets flagged silent never enter the buffer, so an idle device can end here too.
  if (samples.empty()) {
    answer.message =
        "No system-audio frames arrived. Play something (a call, YouTube, music) through your "
        "speakers or earphones, then re-test.";
    return answer;
  }
  answer.peak = peak_of(samples);
  if (answer.peak < kSilentPeak) {
    answer.message = fmt::format(
        "Capture is running ({} frames @ {} Hz) but the audio was silent. Make sure something is "
        "actually playing, then re-test.",
        answer.frames, answer.sample_rate);
  } else {
    answer.message = fmt::format(
        "Working — captured {} frames @ {} Hz, peak {:.3f}. System audio will be "
        "recorded.",
        answer.frames, answer.sample_rate, answer.peak);
  }
  return answer;
}

bool probe_system_audio_permission(const TapEnvironment& environment) {
  auto tap = SystemAudioTap::create(environment);
  if (!tap) return false;
  // Waits up to the start timeout; the tap's destructor then joins the capture thread.
  return tap->start().has_value();
}

}  // namespace velka::system_audio
