/*
 * Connects to the sound server and completes its requests by turning a plain main loop on the
 * calling thread. Each blocking turn dispatches whatever is ready, so libpulse callbacks run
 * inside open() or wait_for_all() and need no lock. Requests made on the context make progress
 * only while one of these calls turns the loop.
 */
#include "platform/pulse/pulse_caller_connection.h"

#include <pulse/operation.h>
#include <pulse/rtclock.h>

#include <algorithm>

#include "platform/pulse/pulse_connection.h"

namespace velka::platform::pulse {

std::expected<std::unique_ptr<CallerConnection>, std::string> CallerConnection::open(
    std::string_view client_name, std::chrono::milliseconds timeout) {
  // Owned from the start, so that each early return frees whatever has been made so far; the
  // destructor accepts null members for this reason.
  std::unique_ptr<CallerConnection> connection(new CallerConnection());
  connection->mainloop_ = pa_mainloop_new();
  if (connection->mainloop_ == nullptr) return std::unexpected("cannot create the main loop");
  pa_mainloop_api* api = pa_mainloop_get_api(connection->mainloop_);
  connection->context_ = pa_context_new(api, std::string(client_name).c_str());
  if (connection->context_ == nullptr) return std::unexpected("cannot create the context");
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    return std::unexpected(connection->last_error());
  }
  // Ends the blocking iteration below at the deadline, so a server that never answers cannot
  // hang us.
  bool timed_out = false;
  // libpulse counts in microseconds: the default 3000 ms become 3,000,000 µs from now.
  pa_time_event* timer = pa_context_rttime_new(
      connection->context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * 1000,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        *static_cast<bool*>(userdata) = true;
      },
      &timed_out);
  const auto outcome = await_context_ready(
      connection->context_, timed_out, [&]() -> std::expected<void, std::string> {
        if (pa_mainloop_iterate(connection->mainloop_, 1, nullptr) < 0) {
          return std::unexpected("the main loop failed");
        }
        return {};
      });
  // Freed on success and failure alike, because the event points at timed_out in this stack frame
  // and must not outlive it.
  if (timer != nullptr) api->time_free(timer);
  if (!outcome) return std::unexpected(outcome.error());
  return connection;
}

CallerConnection::~CallerConnection() {
  if (context_ != nullptr) {
    // The context uses the loop's API, so it has to go before the loop is freed.
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (mainloop_ != nullptr) pa_mainloop_free(mainloop_);
}

std::size_t CallerConnection::wait_for_all(std::initializer_list<pa_operation*> operations) const {
  const auto running = [](pa_operation* operation) {
    // A null operation must not count as running, or the loop below would wait for something that
    // cannot finish.
    return operation != nullptr && pa_operation_get_state(operation) == PA_OPERATION_RUNNING;
  };
  while (std::ranges::any_of(operations, running) && !context_failed(context_)) {
    if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) break;
  }
  // The size stands for "none found". The loop goes on past the first failure because each
  // reference has to be released: done, cancelled, done answers 1, and three done answer 3.
  std::size_t first_undone = operations.size();
  std::size_t index = 0;
  for (pa_operation* operation : operations) {
    const bool done =
        operation != nullptr && pa_operation_get_state(operation) == PA_OPERATION_DONE;
    if (!done && first_undone == operations.size()) first_undone = index;
    if (operation != nullptr) pa_operation_unref(operation);
    ++index;
  }
  return first_undone;
}

std::string CallerConnection::last_error() const { return context_error(context_); }

}  // namespace velka::platform::pulse
