// The take record shared by the audio thread, every input stream's callbacks and the system-audio
// start thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/guarded.h"
#include "recording/level_guard.h"
#include "recording/wav_writer.h"

namespace velka::recording {

struct SharedRecording {
  std::shared_ptr<LevelReport> mic_report = std::make_shared<LevelReport>();
  std::shared_ptr<LevelReport> far_report = std::make_shared<LevelReport>();
  // The current take's open file; empty between takes. Its lock is the writer lock.
  base::Guarded<std::unique_ptr<WavWriter>> writer;
  // Samples the writer took during the current take.
  std::atomic<std::uint64_t> samples_written{0};
  // The take number: advanced when a take is armed, stopped or discarded.
  std::atomic<std::uint64_t> recording_id{0};
  // The current take accepts samples.
  std::atomic<bool> active{false};
};

}  // namespace velka::recording
