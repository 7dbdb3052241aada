// Opening a record stream, shared by the microphone input and the loopback capture.
#pragma once

#include <pulse/stream.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>

#include "platform/pulse/pulse_connection.h"

namespace velka::platform::pulse {

// How much audio a capture stream asks the server to gather before handing it over. The source
// runs at this latency and the stream's thread wakes about once per fragment: 100 ms is as coarse
// as the level meter allows (it shows at most ten updates a second, one per live PCM batch of
// 100 ms), and well inside what the engine buffers (the loopback buffer holds two seconds). A
// take's last partial fragment is not delivered when it stops.
inline constexpr std::chrono::milliseconds kCaptureFragment{100};
// The engine's scratch buffers hold this many frames (a fragment at 96 kHz); a fragment never
// carries more.
inline constexpr std::uint32_t kMaxFragmentFrames = 9600;

struct RecordStreamRequest {
  std::string device;  // source name
  pa_sample_spec spec{};
  const char* stream_name = "velka";
  pa_stream_flags_t flags = PA_STREAM_NOFLAGS;
  std::chrono::milliseconds fragment = kCaptureFragment;
};

// The fragment's size in bytes for `spec`: `fragment` of audio, at most kMaxFragmentFrames frames.
std::uint32_t fragment_bytes(std::chrono::milliseconds fragment, const pa_sample_spec& spec);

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

// On the connection's thread, in a read callback: hands every readable chunk to `take` (data null
// for a hole of `bytes` bytes) and drops it, so the server's memory goes back in the same wake-up.
// False when peeking failed.
bool drain_readable(pa_stream* stream,
                    const std::function<void(const void* data, std::size_t bytes)>& take);

}  // namespace velka::platform::pulse
