// Loopback capture on PulseAudio: a record stream on the monitor of the default sink.
#pragma once

#include <memory>

#include "platform/loopback_source.h"

namespace velka::platform::pulse {

// A source with its own connection, opened on first use and again after the server went away.
std::unique_ptr<LoopbackSource> make_loopback_source();

}  // namespace velka::platform::pulse
