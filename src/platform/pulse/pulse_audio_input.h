// Microphone input from the PulseAudio server's default source (PipeWire's PulseAudio server too).
#pragma once

#include <memory>

#include "platform/audio_input.h"

namespace velka::platform::pulse {

// Each device found opens its own connection; its streams deliver on that connection's thread.
std::shared_ptr<AudioInput> make_audio_input();

}  // namespace velka::platform::pulse
