// Questions to the PulseAudio server that the audio backends ask; each takes the connection's lock
// itself, so callers must not hold it.
#pragma once

#include <pulse/sample.h>

#include <expected>
#include <string>

#include "platform/pulse/pulse_connection.h"

namespace velka::platform::pulse {

struct ServerDefaults {
  std::string default_sink;    // empty when the server has none
  std::string default_source;  // empty when the server has none
};

struct DeviceFacts {
  pa_sample_spec spec{};
  std::string monitor_source;  // sinks only
};

std::expected<ServerDefaults, std::string> server_defaults(const Connection& connection);
std::expected<DeviceFacts, std::string> source_facts(const Connection& connection,
                                                     const std::string& name);
std::expected<DeviceFacts, std::string> sink_facts(const Connection& connection,
                                                   const std::string& name);

// True when the context can no longer be used.
bool connection_failed(const Connection& connection);

}  // namespace velka::platform::pulse
