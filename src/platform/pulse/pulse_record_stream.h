// Opening a record stream, shared by the microphone input and the loopback capture.
#pragma once

#include <pulse/stream.h>

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "platform/pulse/pulse_connection.h"

namespace velka::platform::pulse {

struct RecordStreamRequest {
  std::string device;  // source name
  pa_sample_spec spec{};
  const char* stream_name = "velka";
  pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
  // How much audio the server gathers before handing it over.
  std::chrono::milliseconds fragment{20};
};

// With the connection's lock held: a record stream that has reached the ready state, or the
// server's error text. The stream's state callback wakes the connection's waiters.
std::expected<pa_stream*, std::string> open_record_stream(const Connection& connection,
                                                          const RecordStreamRequest& request);

// With the lock held: waits until `ready()` holds or `timeout` has passed; answers `ready()`. The
// caller's callbacks must wake the connection's waiters whenever `ready()` may have changed.
bool wait_until(const Connection& connection, const std::function<bool()>& ready,
                std::chrono::milliseconds timeout);

// With the lock held: disconnects and releases `stream` after clearing its callbacks.
void close_record_stream(pa_stream* stream);

}  // namespace velka::platform::pulse
