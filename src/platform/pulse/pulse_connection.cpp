/*
 * Runs a libpulse context on a dedicated thread and lets other threads wait for its results. A
 * waiter holds the lock, sleeps in the threaded loop, which releases the lock meanwhile, and
 * checks its condition again after each signal from a callback. Capture users share one connection
 * through a weak reference, and changes of the server's facts are passed on to registered
 * listeners.
 */
#include "platform/pulse/pulse_connection.h"

#include <pulse/error.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <mutex>

namespace velka::platform::pulse {

namespace {

// Also wakes wait_for() when the context fails, since the operation's own callback may then never
// come.
void on_context_state(pa_context*, void* userdata) {
  Connection::signal(static_cast<pa_threaded_mainloop*>(userdata));
}

}  // namespace

bool context_failed(pa_context* context) {
  const pa_context_state_t state = pa_context_get_state(context);
  return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

std::string context_error(pa_context* context) {
  return context != nullptr ? pa_strerror(pa_context_errno(context)) : "no context";
}

std::expected<void, std::string> await_context_ready(
    pa_context* context, const bool& timed_out,
    const std::function<std::expected<void, std::string>()>& wait_once) {
  for (;;) {
    // Readiness is tested before the deadline, so a connection that completes just as the time
    // runs out still succeeds. timed_out is a reference because the timer sets it during
    // wait_once().
    if (pa_context_get_state(context) == PA_CONTEXT_READY) return {};
    if (context_failed(context)) return std::unexpected(context_error(context));
    if (timed_out) return std::unexpected("timed out connecting to the sound server");
    if (auto waited = wait_once(); !waited) return waited;
  }
}

std::expected<std::unique_ptr<Connection>, std::string> Connection::open(
    std::string_view client_name, std::chrono::milliseconds timeout) {
  std::unique_ptr<Connection> connection(new Connection());
  connection->mainloop_ = pa_threaded_mainloop_new();
  if (connection->mainloop_ == nullptr) return std::unexpected("cannot create the main loop");
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->mainloop_),
                                        std::string(client_name).c_str());
  if (connection->context_ == nullptr) return std::unexpected("cannot create the context");
  // Set before connecting, so that no state change goes unsignalled.
  pa_context_set_state_callback(connection->context_, on_context_state, connection->mainloop_);
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
    return std::unexpected(connection->last_error());
  }
  // The thread starts only here, so the calls above need no lock; from here on they do.
  if (pa_threaded_mainloop_start(connection->mainloop_) < 0) {
    return std::unexpected("cannot start the main loop");
  }
  // Declared after the connection, so an error return unlocks before the destructor stops the
  // thread, which must not be done with the lock held.
  Lock lock(*connection);
  // Wakes the wait below at the deadline, so a server that never answers cannot hang us.
  bool timed_out = false;
  // The timer fires on the loop's thread, where setting the flag alone would leave the waiter
  // asleep, so it needs the loop to signal too.
  struct Deadline {
    pa_threaded_mainloop* mainloop;
    bool* timed_out;
  } deadline{connection->mainloop_, &timed_out};
  pa_time_event* timer = pa_context_rttime_new(
      connection->context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * 1000,
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        auto* d = static_cast<Deadline*>(userdata);
        *d->timed_out = true;
        Connection::signal(d->mainloop);
      },
      &deadline);
  const auto outcome = await_context_ready(connection->context_, timed_out, [&] {
    // Returns on any signal, not just a state change, which is why the state is checked again
    // after each wait.
    pa_threaded_mainloop_wait(connection->mainloop_);
    return std::expected<void, std::string>();
  });
  if (timer != nullptr) {
    // Freed while the lock is still held, as the event points at locals of this call.
    pa_threaded_mainloop_get_api(connection->mainloop_)->time_free(timer);
  }
  if (!outcome) return std::unexpected(outcome.error());
  return connection;
}

std::expected<std::shared_ptr<Connection>, std::string> Connection::shared_for_capture() {
  static std::mutex mutex;
  static std::weak_ptr<Connection> current;
  // Held while opening too, so a second caller waits and then shares the new connection instead of
  // opening another.
  std::lock_guard lock(mutex);
  if (auto connection = current.lock(); connection && !context_failed(connection->context_)) {
    return connection;
  }
  auto opened = open("velka capture");
  if (!opened) return std::unexpected(opened.error());
  std::shared_ptr<Connection> connection = std::move(*opened);
  // Replaces a failed connection for later callers only; those still holding the old one keep it
  // until they let go.
  current = connection;
  return connection;
}

Connection::~Connection() {
  // Stopping joins the thread, so no callback can run while the context is taken down without the
  // lock. It must not be called from that thread or with the lock held.
  if (mainloop_ != nullptr) pa_threaded_mainloop_stop(mainloop_);
  if (context_ != nullptr) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (mainloop_ != nullptr) pa_threaded_mainloop_free(mainloop_);
}

bool Connection::wait_for(pa_operation* operation) const {
  // Null means that the request could not even be made.
  if (operation == nullptr) return false;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
    // Checked on each wake-up, because signals meant for other waiters arrive here as well.
    if (context_failed(context_)) break;
    pa_threaded_mainloop_wait(mainloop_);
  }
  const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_unref(operation);
  return done;
}

std::string Connection::last_error() const { return context_error(context_); }

std::uint64_t Connection::add_server_listener(std::function<void()> listener) {
  if (!subscribed_) {
    pa_context_set_subscribe_callback(context_, on_subscription, this);
    if (pa_operation* subscribing =
            pa_context_subscribe(context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr)) {
      pa_operation_unref(subscribing);
      // Set only when the request could be made, so otherwise the next listener added tries again.
      // The server's answer is not waited for.
      subscribed_ = true;
    }
  }
  // Ids start at 1, so 0 never names a listener.
  server_listeners_.emplace(++next_listener_, std::move(listener));
  return next_listener_;
}

void Connection::remove_server_listener(std::uint64_t id) { server_listeners_.erase(id); }

void Connection::on_subscription(pa_context*, pa_subscription_event_type_t event, std::uint32_t,
                                 void* userdata) {
  // An event combines a facility with a kind of change, and the mask strips the kind: 0x17, a
  // change of the server, becomes 0x07.
  if ((event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
  // A listener may let itself go while it is called.
  const auto listeners = static_cast<Connection*>(userdata)->server_listeners_;
  // Runs in order of id, so in the order of adding; a listener added during the round is first
  // called at the next change.
  for (const auto& [id, listener] : listeners) listener();
}

}  // namespace velka::platform::pulse
