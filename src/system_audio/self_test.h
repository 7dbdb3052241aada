// Two short checks of system-audio capture for the pages: a self-test that listens for 1.8 s and
// reports what arrived, and a permission probe that only starts and stops a capture.
#pragma once

#include "payloads/payloads.h"
#include "system_audio/system_audio_tap.h"

namespace velka::system_audio {

payloads::SystemAudioSelfTest run_system_audio_self_test(const TapEnvironment& environment);
bool probe_system_audio_permission(const TapEnvironment& environment);

}  // namespace velka::system_audio
