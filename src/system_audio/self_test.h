// Two short checks of system-audio capture for the pages: a self-test that listens for 1.8 s and
// reports what arrived, and a permission probe that only starts and stops a capture.
#pragma once

#include <cstdint>
#include <string>

#include "system_audio/system_audio_tap.h"

namespace velka::system_audio {

struct SystemAudioSelfTest {
  bool available = false;
  bool started = false;
  bool permission_granted = false;
  std::uint64_t frames = 0;
  float peak = 0;
  std::uint32_t sample_rate = 0;
  std::string message;
  std::string diagnostics;
};

std::string to_json(const SystemAudioSelfTest& test);

SystemAudioSelfTest run_system_audio_self_test(const TapEnvironment& environment);
bool probe_system_audio_permission(const TapEnvironment& environment);

}  // namespace velka::system_audio
