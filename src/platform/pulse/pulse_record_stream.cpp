/*
 * Opens, waits on, drains and closes PulseAudio record streams for callers that hold the
 * connection's lock. Opening and waiting both sleep in pa_threaded_mainloop_wait, which gives up
 * the lock while asleep so callbacks can run and signal a change. Once open, a stream belongs to
 * the caller, who can install other callbacks and ends by handing it to close_record_stream.
 */
#include "platform/pulse/pulse_record_stream.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>

#include <algorithm>

namespace velka::platform::pulse {

std::uint32_t fragment_bytes(std::chrono::milliseconds fragment, const pa_sample_spec& spec) {
  const std::size_t wanted =
      pa_usec_to_bytes(static_cast<pa_usec_t>(
                           std::chrono::duration_cast<std::chrono::microseconds>(fragment).count()),
                       &spec);
  // Stereo float at 48 kHz and 100 ms gives 4800 frames of 8 bytes, 38400 bytes; at 192 kHz the
  // 19200 frames are cut to 9600, 76800 bytes.
  return static_cast<std::uint32_t>(std::min(wanted, kMaxFragmentFrames * pa_frame_size(&spec)));
}

std::expected<pa_stream*, std::string> open_record_stream(const Connection& connection,
                                                          const RecordStreamRequest& request) {
  pa_stream* stream =
      pa_stream_new(connection.context(), request.stream_name, &request.spec, nullptr);
  if (stream == nullptr) return std::unexpected(connection.last_error());
  pa_stream_set_state_callback(
      stream,
      [](pa_stream*, void* userdata) {
        Connection::signal(static_cast<pa_threaded_mainloop*>(userdata));
      },
      connection.mainloop());
  pa_buffer_attr attr;
  // The value -1 leaves a field to the server; tlength, prebuf and minreq matter only for
  // playback, so fragsize is the one worked out here.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = static_cast<std::uint32_t>(-1);
  attr.prebuf = static_cast<std::uint32_t>(-1);
  attr.minreq = static_cast<std::uint32_t>(-1);
  attr.fragsize = fragment_bytes(request.fragment, request.spec);
  if (pa_stream_connect_record(
          stream, request.device.c_str(), &attr,
          static_cast<pa_stream_flags_t>(request.flags | PA_STREAM_ADJUST_LATENCY)) < 0) {
    // Read before closing, since closing makes PulseAudio calls that may replace the last error.
    std::string error = connection.last_error();
    close_record_stream(stream);
    return std::unexpected(std::move(error));
  }
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) return stream;
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
      std::string error = connection.last_error();
      close_record_stream(stream);
      return std::unexpected(std::move(error));
    }
    pa_threaded_mainloop_wait(connection.mainloop());
  }
}

bool wait_until(const Connection& connection, const std::function<bool()>& ready,
                std::chrono::milliseconds timeout) {
  struct Deadline {
    pa_threaded_mainloop* mainloop;
    bool passed = false;
  } deadline{connection.mainloop()};
  pa_time_event* timer = pa_context_rttime_new(
      connection.context(),
      pa_rtclock_now() +
          static_cast<pa_usec_t>(
              std::chrono::duration_cast<std::chrono::microseconds>(timeout).count()),
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        auto* d = static_cast<Deadline*>(userdata);
        d->passed = true;
        Connection::signal(d->mainloop);
      },
      &deadline);
  // Without a timer nothing would bound the wait, so it is skipped and the answer is ready() as it
  // stands.
  while (!ready() && !deadline.passed && timer != nullptr) {
    pa_threaded_mainloop_wait(connection.mainloop());
  }
  // The timer's callback points at deadline on this stack, so it must be freed before returning.
  if (timer != nullptr) pa_threaded_mainloop_get_api(connection.mainloop())->time_free(timer);
  return ready();
}

void close_record_stream(pa_stream* stream) {
  // Cleared first, so the state change from disconnecting cannot reach a callback whose userdata
  // is going away.
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  const pa_stream_state_t state = pa_stream_get_state(stream);
  if (state == PA_STREAM_CREATING || state == PA_STREAM_READY) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

bool drain_readable(pa_stream* stream,
                    const std::function<void(const void* data, std::size_t bytes)>& take) {
  while (pa_stream_readable_size(stream) > 0) {
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(stream, &data, &bytes) < 0) return false;
    // Zero bytes means an empty buffer with nothing to drop; a hole has null data but a nonzero
    // size and must be dropped.
    if (bytes == 0) return true;
    take(data, bytes);
    pa_stream_drop(stream);
  }
  return true;
}

}  // namespace velka::platform::pulse
